// Memory that runs out during a run. This executable replaces the global allocation functions
// (FailingAllocation) so that any one allocation can be made to fail; the run itself is
// unchanged. Every allocation of a run must come before its target is created, so a failure at
// any of them leaves the target as it was, and is reported as "Out of memory".
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Compressed.h"
#include "FailingAllocation.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "io/Inflaters.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

// Allocations counted while armed; the one numbered FailingAllocation (from 0) fails.
struct TAllocationFaults {
    bool Armed = false;
    long Count = 0;
    long FailingAllocation = -1;  // -1: none fails, the allocations are only counted
};

TAllocationFaults Faults;

}  // namespace

bool AllocationFails() noexcept {
    return Faults.Armed && Faults.Count++ == Faults.FailingAllocation;
}

namespace {

class AllocationFaultsTest : public TempFolder {
  protected:
    // Calls `run` with allocation `failing` made to fail (-1: none); returns the error, or "".
    template <typename TRun>
    static std::string RunFailing(long failing, TRun&& run) {
        Faults = {true, 0, failing};
        std::string error;
        try {
            run();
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
            const auto run = [&] { RunExtraction(request, buffers); };
            Write("old.ptn", "old contents");
            ASSERT_EQ(RunFailing(-1, run), "");
            ASSERT_EQ(Read(existing), kSmallResidues);
            const long allocations = Faults.Count;
            ASSERT_GT(allocations, 0);
            for (long failing = 0; failing < allocations; ++failing) {
                SCOPED_TRACE("allocation " + std::to_string(failing) + " of " +
                             std::to_string(allocations));
                Write("old.ptn", "old contents");
                request.TargetPath = existing;
                EXPECT_EQ(RunFailing(failing, run), "EOutOfMemory: Out of memory");
                EXPECT_EQ(Read(existing), "old contents");
                request.TargetPath = fresh;
                EXPECT_EQ(RunFailing(failing, run), "EOutOfMemory: Out of memory");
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
    // The sink is made before the allocations are counted: only the run's own ones fail.
    const auto runFailing = [&](long failing) {
        TFastaSink sink(
            fasta, TFastaForm{.Width = 60, .KeepCase = true}, [](const TRecordInfo& record) {
                return std::string(record.Id) + " with a name too long for a string's own room";
            });
        return RunFailing(failing, [&] {
            TRunSummary summary;
            RunExtraction(source, sink, TRunSettings{}, summary);
            sink.Close();
        });
    };
    ASSERT_EQ(runFailing(-1), "");
    ASSERT_TRUE(Exists(fasta));
    const long allocations = Faults.Count;
    ASSERT_GT(allocations, 0);
    for (long failing = 0; failing < allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " +
                     std::to_string(allocations));
        std::filesystem::remove(fasta);
        EXPECT_EQ(runFailing(failing), "EOutOfMemory: Out of memory");
        EXPECT_FALSE(Exists(fasta));
    }
}

// The header lines of every layout are read into room allocated once: a file of many records,
// each with long header values, costs the run no more allocations than a file of one.
TEST_F(AllocationFaultsTest, HeaderLinesOfEveryLayoutAllocateNothingWhileRead) {
    const std::string longText(3000, 'w');
    const std::string uniProt =
        "ID   HBA_HUMAN               Reviewed;         142 AA.\nAC   P69905; P01922;\n"
        "DT   23-JAN-2007, sequence version 2.\nDE   RecName: Full=Hemoglobin " +
        longText + " {ECO:0000255};\nDE   Flags: Fragment;\nGN   Name=HBA1;\nOS   Homo sapiens " +
        longText +
        "\nOS   (Human).\nOX   NCBI_TaxID=9606;\nPE   1: Evidence at protein level;\n"
        "SQ   SEQUENCE   8 AA;\n     MVLSPADK\n//\n";
    const std::string embl =
        "ID   X56734; SV 1; linear; mRNA; STD; PLN; 8 BP.\nAC   X56734;\nDE   " + longText +
        "\nDE   " + longText + ".\nSQ   Sequence 8 BP;\n     acgtacgt         8\n//\n";
    const std::string genBank = "LOCUS       X55053\nDEFINITION  " + longText + "\n            " +
                                longText + ".\nVERSION     X55053.1\nORIGIN\n        1 acgt\n//\n";
    const auto allocationsOf = [&](const std::string& text) {
        const TRunFile source = Write("records.txt", text);
        TFastaSink sink(PathOf("out.fasta"), TFastaForm{});
        TRunSettings settings;
        settings.Method = emAuto;
        settings.AllRecords = true;
        EXPECT_EQ(RunFailing(-1,
                             [&] {
                                 TRunSummary summary;
                                 RunExtraction(source, sink, settings, summary);
                                 sink.Close();
                             }),
                  "");
        return Faults.Count;
    };
    const std::string one = uniProt + embl + genBank;
    std::string many;
    for (int copy = 0; copy < 50; ++copy) many += one;
    EXPECT_EQ(allocationsOf(many), allocationsOf(one));
    EXPECT_GT(Read(PathOf("out.fasta")).size(), 50 * 3 * 3000u) << "the entries were written";
}

// A compressed source: the decompressor's memory, zlib's, liblzma's and libbz2's own included, is
// allocated before the target is created, and a failure there too is "Out of memory", never
// damage. (libzstd takes its memory from malloc, which no test can make fail here.)
TEST_F(AllocationFaultsTest, EveryFailingAllocationOfADecompressor) {
    const TRunFile plain = Write("record.gb", kSmallRecord);
    const std::string existing = PathOf("old.ptn");
    const std::string fresh = PathOf("new.ptn");
    const auto gzipBy = [](std::unique_ptr<TInflater> (*make)()) {
        return TInflaterFactory([make](TCompression /*gzip*/) { return make(); });
    };
    struct TDecompressor {
        const char* Name;
        TInflaterFactory Make;
        TCompression Format;
    };
    std::vector<TDecompressor> decompressors = {{"zlib", gzipBy(MakeZlibInflater), cpGzip},
                                                {"xz", MakeInflater, cpXz},
                                                {"bzip2", MakeInflater, cpBzip2}};
#if defined(RAVELIND_HAVE_ISAL)
    decompressors.push_back({"ISA-L", gzipBy(MakeIsalInflater), cpGzip});
#endif
    for (const TDecompressor& decompressor : decompressors) {
        const char* const name = decompressor.Name;
        const TInflaterFactory& make = decompressor.Make;
        const TRunFile compressed =
            Write("record.gb" + std::string(NameEnding(decompressor.Format)),
                  CompressedMember(decompressor.Format, kSmallRecord));
        // Small blocks too: zlib allocates its window only for a member that takes more than one
        // call.
        for (const TRunBuffers& buffers : {TRunBuffers{}, TRunBuffers{7, 5}}) {
            SCOPED_TRACE(std::string(name) + ", read block " + std::to_string(buffers.ReadBlock));
            const auto runFailing = [&](long failing, const TRunFile& source,
                                        const std::string& target, bool decompress = true) {
                TRunSettings settings;
                settings.Buffers = buffers;
                if (decompress) settings.Decompressor = make;
                const TRunFile targetFile = target;
                return RunFailing(failing, [&] { RunExtraction(source, targetFile, settings); });
            };
            Write("old.ptn", "old contents");
            ASSERT_EQ(runFailing(-1, plain, existing, false), "");
            const long plainAllocations = Faults.Count;
            Write("old.ptn", "old contents");
            ASSERT_EQ(runFailing(-1, compressed, existing), "");
            ASSERT_EQ(Read(existing), kSmallResidues);
            const long allocations = Faults.Count;
            if (std::string_view(name) == "zlib" && buffers.ReadBlock == 7) {
                // The buffer of compressed bytes, the decompressor, zlib's state and its window.
                ASSERT_EQ(allocations, plainAllocations + 4);
            }
            for (long failing = 0; failing < allocations; ++failing) {
                SCOPED_TRACE("allocation " + std::to_string(failing) + " of " +
                             std::to_string(allocations));
                Write("old.ptn", "old contents");
                EXPECT_EQ(runFailing(failing, compressed, existing), "EOutOfMemory: Out of memory");
                EXPECT_EQ(Read(existing), "old contents");
                EXPECT_EQ(runFailing(failing, compressed, fresh), "EOutOfMemory: Out of memory");
                EXPECT_FALSE(Exists(fresh));
            }
        }
    }
}

}  // namespace
