// Memory that runs out during a run. This executable replaces the global allocation functions so
// that any one allocation can be made to fail; the run itself is unchanged. Every allocation of a
// run must come before its target is created, so a failure at any of them leaves the target as
// it was, and is reported as "Out of memory".
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "ExtractionRun.h"
#include "RecordSinks.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"

namespace {

// Allocations counted while armed; the one numbered FailingAllocation (from 0) fails.
struct TAllocationFaults {
    bool Armed = false;
    long Count = 0;
    long FailingAllocation = -1;  // -1: none fails, the allocations are only counted
};

TAllocationFaults Faults;

void* Allocate(std::size_t size) {
    if (Faults.Armed && Faults.Count++ == Faults.FailingAllocation) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

namespace {

class AllocationFaultsTest : public TempFolder {
  protected:
    // Runs with allocation `failing` made to fail (-1: none); returns the error, or "".
    static std::string RunFailing(const TExtractionRequest& request, long failing,
                                  const TRunBuffers& buffers) {
        Faults = {true, 0, failing};
        std::string error;
        try {
            RunExtraction(request, buffers);
        } catch (...) {
            Faults.Armed = false;
            error = DescribeCurrentError();
        }
        Faults.Armed = false;
        return error;
    }
};

TEST_F(AllocationFaultsTest, EveryFailingAllocationLeavesTheTargetAsItWas) {
    const std::string source = Write("record.gb", kSmallRecord);
    const std::string existing = PathOf("old.ptn");
    const std::string fresh = PathOf("new.ptn");
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        for (const TRunBuffers& buffers : {TRunBuffers{}, TRunBuffers{7, 5}}) {
            TExtractionRequest request = MakeRequest(method, source, existing);
            // Texts too long for a string's own room, so that holding them allocates.
            request.Parameters = {"00000000000000000010", "00000000000000000010",
                                  "00000000000000000001"};
            Write("old.ptn", "old contents");
            ASSERT_EQ(RunFailing(request, -1, buffers), "");
            ASSERT_EQ(Read(existing), kSmallResidues);
            const long allocations = Faults.Count;
            ASSERT_GT(allocations, 0);
            for (long failing = 0; failing < allocations; ++failing) {
                SCOPED_TRACE("allocation " + std::to_string(failing) + " of " +
                             std::to_string(allocations));
                Write("old.ptn", "old contents");
                request.TargetPath = existing;
                EXPECT_EQ(RunFailing(request, failing, buffers), "EOutOfMemory: Out of memory");
                EXPECT_EQ(Read(existing), "old contents");
                request.TargetPath = fresh;
                EXPECT_EQ(RunFailing(request, failing, buffers), "EOutOfMemory: Out of memory");
                EXPECT_FALSE(Exists(fresh));
            }
        }
    }
}

// A FASTA entry's header line is made before its file is created, so that a failing allocation
// there, too, leaves no file behind.
TEST_F(AllocationFaultsTest, AFastaRunThatRunsOutOfMemoryCreatesNoFile) {
    const TRunFile source = Write("record.gb", kSmallRecord);
    const std::string fasta = PathOf("out.fasta");
    const auto runFailing = [&](long failing) {
        TFastaSink sink(fasta, 60, [](const TRecordInfo& record) {
            return std::string(record.Id) + " with a name too long for a string's own room";
        });
        TRunSummary summary;
        Faults = {true, 0, failing};
        std::string error;
        try {
            RunExtraction(source, sink, TRunSettings{}, summary);
            sink.Close();
        } catch (...) {
            Faults.Armed = false;
            error = DescribeCurrentError();
        }
        Faults.Armed = false;
        return error;
    };
    ASSERT_EQ(runFailing(-1), "");
    ASSERT_TRUE(Exists(fasta));
    const long allocations = Faults.Count;
    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " +
                     std::to_string(allocations));
        std::filesystem::remove(fasta);
        EXPECT_EQ(runFailing(failing), "EOutOfMemory: Out of memory");
        EXPECT_FALSE(Exists(fasta));
    }
}

}  // namespace
