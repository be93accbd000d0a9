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
#include <new>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Batch.h"
#include "CliTest.h"
#include "CommandLine.h"
#include "ErrorReport.h"
#include "Gzip.h"
#include "Records.h"
#include "TempFolder.h"

namespace {

struct TFaultState {
    std::atomic<bool> Armed = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    int CloseError = 0;  // a close of the chosen file releases it, then fails with this errno
    // The first allocation after a close of the chosen file fails, once.
    bool FailAllocationAfterClose = false;
    std::atomic<bool> FailNextAllocation = false;
    // A second file whose closes are only noted: in Closes, as "S" for it and "T" for the chosen.
    dev_t NotedDevice = 0;
    ino_t NotedInode = 0;
    std::string Closes;
};

// One test at a time arms it; the wrappers below read it on every call.
TFaultState Injected;

bool IsChosen(int descriptor) {
    if (!Injected.Armed) return false;
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && info.st_dev == Injected.Device &&
           info.st_ino == Injected.Inode;
}

}  // namespace

bool IsNoted(int descriptor) {
    if (!Injected.Armed || Injected.NotedInode == 0) return false;
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && info.st_dev == Injected.NotedDevice &&
           info.st_ino == Injected.NotedInode;
}

extern "C" int close(int descriptor) {
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
    if (IsNoted(descriptor)) Injected.Closes += 'S';
    if (!IsChosen(descriptor)) return next(descriptor);
    Injected.Closes += 'T';
    const int result = next(descriptor);
    if (Injected.FailAllocationAfterClose) Injected.FailNextAllocation = true;
    if (Injected.CloseError == 0) return result;
    errno = Injected.CloseError;
    return -1;
}

namespace {

void* Allocate(std::size_t size) {
    if (Injected.FailNextAllocation.exchange(false)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* AllocateQuietly(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The forms that return nothing instead of throwing, as zlib's allocator asks for them.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return AllocateQuietly(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return AllocateQuietly(size);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

namespace {

const std::string kEntry = ">SMALL\n" + std::string(kSmallResidues) + "\n";

class BatchFaultsTest : public TempFolder {
  protected:
    void TearDown() override {
        Injected.Armed = false;
        Injected.FailAllocationAfterClose = false;
        Injected.FailNextAllocation = false;
        Injected.NotedInode = 0;
        Injected.Closes.clear();
        TempFolder::TearDown();
    }

    // Injects faults into the calls on the file at `path` from now on; it must exist.
    static void Arm(const std::string& path, int closeError, bool failAllocationAfterClose) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        Injected.Device = info.st_dev;
        Injected.Inode = info.st_ino;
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
        struct stat info {};
        ASSERT_EQ(::stat(source.c_str(), &info), 0);
        Injected.NotedDevice = info.st_dev;
        Injected.NotedInode = info.st_ino;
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
