// The command line's batch against failures that ordinary file systems do not produce on demand:
// a close() that fails for the one file under test, as network and FUSE file systems report
// delayed write errors, and memory that runs out once a target was written. This executable
// wraps close() and operator new and injects them where a test asks; every other call is passed
// through untouched. The batch runs in the test's own process, unchanged.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Batch.h"
#include "CliTest.h"
#include "CommandLine.h"
#include "ErrorReport.h"
#include "FailingAllocation.h"
#include "Gzip.h"
#include "Records.h"
#include "TempFolder.h"
#include "WatchedFile.h"

namespace {

struct TFaultState {
    std::atomic<bool> Armed = false;
    TWatchedFile Chosen;
    int CloseError = 0;  // a close of the chosen file releases it, then fails with this errno
    // The first allocation after a close of the chosen file fails, once.
    bool FailAllocationAfterClose = false;
    std::atomic<bool> FailNextAllocation = false;
    // A second file whose closes are only noted: in Closes, as "S" for it and "T" for the chosen.
    TWatchedFile Noted;
    std::string Closes;
};

// One test at a time arms it; the wrappers below read it on every call.
TFaultState Injected;

}  // namespace

extern "C" int close(int descriptor) {
    static const auto next = NextFunction<int (*)(int)>("close");
    if (!Injected.Armed) return next(descriptor);
    if (Injected.Noted.Holds(descriptor)) Injected.Closes += 'S';
    if (!Injected.Chosen.Holds(descriptor)) return next(descriptor);
    Injected.Closes += 'T';
    const int result = next(descriptor);
    if (Injected.FailAllocationAfterClose) Injected.FailNextAllocation = true;
    if (Injected.CloseError == 0) return result;
    errno = Injected.CloseError;
    return -1;
}

bool AllocationFails() noexcept { return Injected.FailNextAllocation.exchange(false); }

namespace {

const std::string kEntry = ">SMALL\n" + std::string(kSmallResidues) + "\n";

class BatchFaultsTest : public TempFolder {
  protected:
    void TearDown() override {
        Injected.Armed = false;
        Injected.FailAllocationAfterClose = false;
        Injected.FailNextAllocation = false;
        Injected.Noted.Forget();
        Injected.Closes.clear();
        TempFolder::TearDown();
    }

    // Injects faults into the calls on the file at `path` from now on; it must exist.
    static void Arm(const std::string& path, int closeError, bool failAllocationAfterClose) {
        ASSERT_TRUE(Injected.Chosen.Watch(path));
        Injected.CloseError = closeError;
        Injected.FailAllocationAfterClose = failAllocationAfterClose;
        Injected.Armed = true;
    }

    // Runs the batch of `arguments` as the program does; returns its exit status and leaves what
    // it reported in `errors`.
    static int RunBatch(const std::vector<std::string>& arguments, std::string& errors) {
        std::vector<const char*> argv;
        argv.reserve(arguments.size());
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        const TCommandLine commandLine = ParseCommandLine(argv);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* stream = ::open_memstream(&buffer, &size);
        int status = -1;
        {
            TErrorReport report(stream, commandLine.Sources.size(), false);
            TBatch batch(commandLine, report);
            status = batch.Run();
        }
        Injected.Armed = false;
        std::fclose(stream);
        errors.assign(buffer, size);
        std::free(buffer);
        return status;
    }
};

struct TCloseCase {
    int Error;
    const char* Message;
};

const TCloseCase kCloseCases[] = {
    {EIO, "I/O error 1117"},
    {ENOSPC, "I/O error 112"},
    {EINTR, "I/O error 31"},
};

// One chain from the command line is closed as the window's run closes it: the source first, so
// that the target is not complete before the source has been let go.
TEST_F(BatchFaultsTest, OneChainClosesTheSourceBeforeTheTarget) {
    const std::string source = Write("P01.gb", kSmallRecord);
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        if (compressed) Write("P01.gb", GzipMember(std::string(kSmallRecord)));
        const std::string target = Write("P01.ptn", "");
        ASSERT_TRUE(Injected.Noted.Watch(source));
        Injected.Closes.clear();
        Arm(target, 0, false);
        std::string errors;
        EXPECT_EQ(RunBatch({source}, errors), 0) << errors;
        EXPECT_EQ(Read(target), kSmallResidues);
        // The source is opened twice: once to learn its size for the progress line.
        EXPECT_TRUE(Injected.Closes.ends_with("ST")) << Injected.Closes;
    }
}

// A FASTA file of its own per source: its close is the last word on whether its data was kept.
TEST_F(BatchFaultsTest, AFailingCloseOfASourcesFastaFileFailsThatSource) {
    const std::string source = Write("P01.gb", kSmallRecord);
    for (const TCloseCase& row : kCloseCases) {
        SCOPED_TRACE(row.Message);
        const std::string fasta = Write("P01.fasta", "");
        Arm(fasta, row.Error, false);
        std::string errors;
        EXPECT_EQ(RunBatch({"-f", "--keep-case", "-w", "0", source}, errors), 1);
        EXPECT_EQ(errors, TargetFailure(source, fasta, row.Message));
        EXPECT_EQ(Read(fasta), kEntry);
    }
}

// The one FASTA file of every source is closed after the last of them, which its failure names.
TEST_F(BatchFaultsTest, AFailingCloseOfTheSharedFastaFileNamesTheLastSource) {
    const std::string first = Write("a.gb", kSmallRecord);
    const std::string last = Write("b.gb", kSmallRecord);
    for (const TCloseCase& row : kCloseCases) {
        SCOPED_TRACE(row.Message);
        const std::string fasta = Write("all.fa", "");
        Arm(fasta, row.Error, false);
        std::string errors;
        EXPECT_EQ(RunBatch({"-f", "--keep-case", "-w", "0", "-o", fasta, first, last}, errors), 1);
        EXPECT_EQ(errors, TargetFailure(last, fasta, row.Message));
        EXPECT_EQ(Read(fasta), kEntry + kEntry);
    }
}

// "Out of memory" alone says that nothing was created or changed; once a target was written, the
// message says that it stays.
TEST_F(BatchFaultsTest, MemoryThatRunsOutAfterATargetWasWrittenSaysSo) {
    const std::string source = Write("two.gb",
                                     "LOCUS       A\nORIGIN      \n        1 ac\n//\n"
                                     "LOCUS       B\nORIGIN      \n        1 gt\n//\n");
    std::filesystem::create_directory(Folder() / "out");
    const std::string first = Write("out/two.A.ptn", "");
    Arm(first, 0, true);
    std::string errors;
    EXPECT_EQ(RunBatch({"-a", "-m", "column", "-d", PathOf("out"), source}, errors), 1);
    EXPECT_EQ(errors, "ravelind-extract: " + source +
                          ": Out of memory after targets were written (they stay as written)\n");
    EXPECT_EQ(Read(first), "ac");
}

}  // namespace
