// Failures that ordinary file systems do not produce on demand: interrupted and short reads and
// writes, an I/O error part-way, a close that fails, as network and FUSE file systems report
// delayed write errors, and a target that cannot be cut to its new length. This executable wraps
// read(), write(), close() and ftruncate() and injects them for the one file under test; every
// other descriptor is passed through untouched. The run itself is unchanged: it calls the same
// functions as ever.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "WatchedFile.h"
#include "io/Deflaters.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

// What to do to the calls on the chosen file. Counts start at 1.
struct TFaultPlan {
    int FailingCall = 0;        // from this read or write on, every call fails (0: none does)
    int Error = 0;              // errno of those failures
    bool Interrupt = false;     // every call is first interrupted once (EINTR)
    std::size_t MaxCount = 0;   // reads and writes move at most this many bytes (0: no limit)
    bool WriteNothing = false;  // writes return 0
    int CloseError = 0;         // close releases the descriptor, then fails with this errno
    int LockError = 0;          // taking a lock fails with this errno
    int CutError = 0;           // ftruncate fails with this errno
};

struct TFaultState {
    std::atomic<bool> Armed = false;
    TWatchedFile Chosen;
    bool Writes = false;  // faults go to writes and close, else to reads
    TFaultPlan Plan;
    int Calls = 0;
    bool Interrupted = false;
    std::string Written;  // what the writes that succeeded moved
    int Cuts = 0;         // calls of ftruncate
};

// One test at a time arms it; the wrappers below read it on every call.
TFaultState Injected;

bool IsChosen(int descriptor) { return Injected.Armed && Injected.Chosen.Holds(descriptor); }

// Decides a read or write on the chosen file: returns true with `result` set when the call is
// to fail, else leaves in `count` the number of bytes the real call may move.
bool Intercept(std::size_t& count, ssize_t& result) {
    if (Injected.Plan.Interrupt && !Injected.Interrupted) {
        Injected.Interrupted = true;
        errno = EINTR;
        result = -1;
        return true;
    }
    Injected.Interrupted = false;
    ++Injected.Calls;
    if (Injected.Plan.FailingCall != 0 && Injected.Calls >= Injected.Plan.FailingCall) {
        errno = Injected.Plan.Error;
        result = -1;
        return true;
    }
    if (Injected.Plan.MaxCount != 0 && count > Injected.Plan.MaxCount)
        count = Injected.Plan.MaxCount;
    return false;
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t count) {
    static const auto next = NextFunction<ssize_t (*)(int, const void*, std::size_t)>("write");
    if (Injected.Writes && IsChosen(descriptor)) {
        if (Injected.Plan.WriteNothing) return 0;
        ssize_t result = 0;
        if (Intercept(count, result)) return result;
        result = next(descriptor, bytes, count);
        if (result > 0)
            Injected.Written.append(static_cast<const char*>(bytes),
                                    static_cast<std::size_t>(result));
        return result;
    }
    return next(descriptor, bytes, count);
}

extern "C" ssize_t read(int descriptor, void* bytes, std::size_t count) {
    static const auto next = NextFunction<ssize_t (*)(int, void*, std::size_t)>("read");
    if (!Injected.Writes && IsChosen(descriptor)) {
        ssize_t result = 0;
        if (Intercept(count, result)) return result;
    }
    return next(descriptor, bytes, count);
}

// Both files are locked: faults of the source's lock are armed as reads, the target's as writes.
extern "C" int fcntl(int descriptor, int command, ...) {
    static const auto next = NextFunction<int (*)(int, int, ...)>("fcntl");
    std::va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (command == F_OFD_SETLK && Injected.Plan.LockError != 0 && IsChosen(descriptor)) {
        errno = Injected.Plan.LockError;
        return -1;
    }
    return next(descriptor, command, argument);
}

extern "C" int close(int descriptor) {
    static const auto next = NextFunction<int (*)(int)>("close");
    if (Injected.Plan.CloseError != 0 && IsChosen(descriptor)) {
        next(descriptor);
        errno = Injected.Plan.CloseError;
        return -1;
    }
    return next(descriptor);
}

extern "C" int ftruncate(int descriptor, off_t length) {
    static const auto next = NextFunction<int (*)(int, off_t)>("ftruncate");
    if (IsChosen(descriptor)) {
        ++Injected.Cuts;
        if (Injected.Plan.CutError != 0) {
            errno = Injected.Plan.CutError;
            return -1;
        }
    }
    return next(descriptor, length);
}

namespace {

struct TFaultCase {
    const char* Name;
    TFaultPlan Plan;
    TRunBuffers Buffers;
    std::string Error;  // "" when the run must succeed
};

std::string CaseName(const testing::TestParamInfo<TFaultCase>& param) { return param.param.Name; }

void PrintTo(const TFaultCase& faultCase, std::ostream* out) { *out << faultCase.Name; }

const std::string kDeviceFailure = InOutFailure(1117);
const std::string kDiskFull = InOutFailure(112);

class SystemCallFaults : public TempFolder, public testing::WithParamInterface<TFaultCase> {
  protected:
    void TearDown() override {
        Injected.Armed = false;
        TempFolder::TearDown();
    }

    // Injects the case's plan into the calls on the file at `path` from now on.
    static void Arm(const std::string& path, bool writes) {
        ASSERT_TRUE(Injected.Chosen.Watch(path));
        Injected.Writes = writes;
        Injected.Plan = GetParam().Plan;
        Injected.Calls = 0;
        Injected.Interrupted = false;
        Injected.Written.clear();
        Injected.Cuts = 0;
        Injected.Armed = true;
    }

    // Makes the files as each run of the case finds them.
    virtual void Prepare() {}

    TRunOutcome Run() {
        const std::string source = PathOf("record.gb");
        const TNamedFile target(PathOf("chain.ptn"), start_);
        TRunSettings settings;
        settings.Method = emIntelligent;
        settings.Buffers = GetParam().Buffers;
        Prepare();
        // The error names the file whose calls failed.
        try {
            RunExtraction(source, target, settings);
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Role(), Injected.Writes ? frTarget : frSource);
        } catch (...) {
        }
        Prepare();
        Injected.Calls = 0;
        Injected.Interrupted = false;
        Injected.Written.clear();
        TRunOutcome outcome;
        try {
            RunExtraction(source, target, settings);
        } catch (...) {
            outcome.Error = DescribeCurrentError();
        }
        Injected.Armed = false;
        outcome.TargetExists = Exists(target.Path);
        if (outcome.TargetExists) outcome.Target = Read(target.Path);
        EXPECT_EQ(Read(source), kSmallRecord);
        EXPECT_EQ(outcome.Error, GetParam().Error);
        return outcome;
    }

    // How the run writes a target that exists: as the window's run does, unless a case asks for
    // a batch's way.
    TTargetStart start_ = tsEmptied;
};

// Faults of the target. It exists before each run so that its inode is known, holding older
// bytes, more of them than the chain has: the run writes over them, as a batch does, and must
// leave none behind.
class TargetFaults : public SystemCallFaults {
  protected:
    void SetUp() override {
        SystemCallFaults::SetUp();
        Write("record.gb", kSmallRecord);
        start_ = tsWrittenOver;
    }

    void Prepare() override {
        Injected.Armed = false;
        Arm(Write("chain.ptn", older_), true);
    }

    std::string older_ = std::string(3 * kSmallResidues.size(), 'x');
};

// Interrupted and short writes are carried on until every byte is out.
class TargetWritesCarriedOn : public TargetFaults {};

TEST_P(TargetWritesCarriedOn, GiveTheWholeChain) {
    EXPECT_EQ(Run(), (TRunOutcome{"", true, std::string(kSmallResidues)}));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, TargetWritesCarriedOn,
    testing::Values(TFaultCase{"Interrupted", {.Interrupt = true}, {7, 5}, ""},
                    TFaultCase{"Short", {.MaxCount = 3}, {}, ""},
                    TFaultCase{
                        "InterruptedAndShort", {.Interrupt = true, .MaxCount = 2}, {7, 5}, ""}),
    CaseName);

// A write that fails ends the run with an error; the target holds exactly what the writes before
// it moved, a beginning of the chain.
class TargetWritesFailing : public TargetFaults {};

TEST_P(TargetWritesFailing, EndTheRunWithWhatWasWritten) {
    const TRunOutcome outcome = Run();
    ASSERT_TRUE(outcome.TargetExists);
    EXPECT_EQ(outcome.Target, Injected.Written);
    EXPECT_LT(outcome.Target.size(), kSmallResidues.size());
    EXPECT_TRUE(kSmallResidues.starts_with(outcome.Target)) << outcome.Target;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, TargetWritesFailing,
    testing::Values(
        TFaultCase{"FirstFails", {.FailingCall = 1, .Error = EIO}, {}, kDeviceFailure},
        TFaultCase{"ThirdFails", {.FailingCall = 3, .Error = EIO}, {3, 2}, kDeviceFailure},
        TFaultCase{"ThirdFindsTheDiskFull", {.FailingCall = 3, .Error = ENOSPC}, {3, 2}, kDiskFull},
        TFaultCase{"ShortThenFailing",
                   {.FailingCall = 4, .Error = EIO, .MaxCount = 3},
                   {},
                   kDeviceFailure},
        TFaultCase{"MovesNothing", {.WriteNothing = true}, {}, kDiskFull}),
    CaseName);

// A close that fails is an error, though every write succeeded: file systems that write back
// late (network, FUSE) report there that they could not keep the data.
class TargetCloseFailing : public TargetFaults {};

TEST_P(TargetCloseFailing, IsAnError) {
    EXPECT_EQ(Run(), (TRunOutcome{GetParam().Error, true, std::string(kSmallResidues)}));
}

INSTANTIATE_TEST_SUITE_P(
    Close, TargetCloseFailing,
    testing::Values(TFaultCase{"DeviceFailure", {.CloseError = EIO}, {}, kDeviceFailure},
                    TFaultCase{"DiskFull", {.CloseError = ENOSPC}, {}, kDiskFull},
                    TFaultCase{"QuotaExceeded", {.CloseError = EDQUOT}, {}, kDiskFull},
                    // Whether the data was kept is unknown after an interrupted close.
                    TFaultCase{"Interrupted", {.CloseError = EINTR}, {}, InOutFailure(31)}),
    CaseName);

// The target's older bytes past the chain are cut off as it is closed. Where that fails, the file
// would show them after the chain as if the run had written them: it is removed, and the error is
// the cut's, or that of the write that failed before.
class TargetCutFailing : public TargetFaults {};

TEST_P(TargetCutFailing, RemovesTheTarget) {
    EXPECT_EQ(Run(), (TRunOutcome{GetParam().Error, false, ""}));
    EXPECT_EQ(Injected.Cuts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cut, TargetCutFailing,
    testing::Values(TFaultCase{"AfterTheChain", {.CutError = EIO}, {}, kDeviceFailure},
                    TFaultCase{
                        "AfterTheChainInManyBlocks", {.CutError = EIO}, {3, 2}, kDeviceFailure},
                    TFaultCase{"AfterAFailingWrite",
                               {.FailingCall = 3, .Error = ENOSPC, .CutError = EIO},
                               {3, 2},
                               kDiskFull}),
    CaseName);

// A target no longer than the chain has nothing to cut: it is not asked to be, and a file
// system that cannot cut a file takes the chain as ever.
class TargetNoLongerThanTheChain : public TargetFaults {};

TEST_P(TargetNoLongerThanTheChain, IsNotCut) {
    for (const std::string& older :
         {std::string(), std::string("older"), std::string(kSmallResidues.size(), 'x')}) {
        SCOPED_TRACE(older);
        older_ = older;
        EXPECT_EQ(Run(), (TRunOutcome{"", true, std::string(kSmallResidues)}));
        EXPECT_EQ(Injected.Cuts, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cut, TargetNoLongerThanTheChain,
    testing::Values(TFaultCase{"CutsFailing", {.CutError = EIO}, {}, ""},
                    TFaultCase{"CutsFailingInManyBlocks", {.CutError = EIO}, {3, 2}, ""}),
    CaseName);

// A compressed target's member is ended as its file is closed, once the source has been read:
// a write that fails there leaves what the writes before it moved, nothing older.
class CompressedTargetWritesFailing : public TargetFaults {};

TEST_P(CompressedTargetWritesFailing, EndTheTargetWithWhatWasWritten) {
    Prepare();
    TRunSettings settings;
    settings.Buffers = GetParam().Buffers;
    std::string error;
    {
        TChainFilesSink sink(TNamedFile(PathOf("chain.ptn"), tsWrittenOver));
        sink.CompressWith(MakeDeflater(cpGzip));
        TRunSummary summary;
        try {
            RunExtraction(PathOf("record.gb"), sink, settings, summary);
        } catch (...) {
            error = DescribeCurrentError();
        }
    }
    Injected.Armed = false;
    EXPECT_EQ(error, GetParam().Error);
    ASSERT_TRUE(Exists(PathOf("chain.ptn")));
    EXPECT_EQ(Read(PathOf("chain.ptn")), Injected.Written);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, CompressedTargetWritesFailing,
    testing::Values(TFaultCase{"FirstFails", {.FailingCall = 1, .Error = EIO}, {}, kDeviceFailure},
                    TFaultCase{"ShortThenFindingTheDiskFull",
                               {.FailingCall = 2, .Error = ENOSPC, .MaxCount = 3},
                               {},
                               kDiskFull}),
    CaseName);

// The window's run empties a target as it opens it: one that cannot be emptied fails the run
// before anything is written and stays as it was, and a write that fails leaves what the writes
// before it moved, nothing older.
class EmptiedTargetFaults : public TargetFaults {
  protected:
    void SetUp() override {
        TargetFaults::SetUp();
        start_ = tsEmptied;
    }
};

TEST_P(EmptiedTargetFaults, LeaveNoOlderBytes) {
    const TRunOutcome outcome = Run();
    ASSERT_TRUE(outcome.TargetExists);
    EXPECT_EQ(outcome.Target, GetParam().Plan.CutError != 0 ? older_ : Injected.Written);
    EXPECT_EQ(Injected.Cuts, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Emptied, EmptiedTargetFaults,
    testing::Values(
        TFaultCase{"EmptyingFails", {.CutError = EIO}, {}, kDeviceFailure},
        TFaultCase{"EmptyingFindsTheFileTooLarge", {.CutError = EFBIG}, {}, InOutFailure(223)},
        TFaultCase{"WriteFails", {.FailingCall = 3, .Error = EIO}, {3, 2}, kDeviceFailure},
        TFaultCase{"Succeeds", {}, {3, 2}, ""}),
    CaseName);

// File systems that keep no locks answer with one of these; the run goes on without a lock.
const TFaultCase kMissingLocks[] = {
    {"NoLocksAvailable", {.LockError = ENOLCK}, {}, ""},
    {"InvalidForTheFileSystem", {.LockError = EINVAL}, {}, ""},
    {"NotSupported", {.LockError = ENOTSUP}, {}, ""},
    {"OperationNotSupported", {.LockError = EOPNOTSUPP}, {}, ""},
};

class TargetLocksMissing : public TargetFaults {};

TEST_P(TargetLocksMissing, DoNotStopTheRun) {
    EXPECT_EQ(Run(), (TRunOutcome{"", true, std::string(kSmallResidues)}));
}

INSTANTIATE_TEST_SUITE_P(Locks, TargetLocksMissing, testing::ValuesIn(kMissingLocks), CaseName);

// A lock refused by another holder is a file in use; the target is not emptied.
class TargetLockRefused : public TargetFaults {};

TEST_P(TargetLockRefused, IsASharingViolation) {
    older_ = "old contents";
    EXPECT_EQ(Run(), (TRunOutcome{InOutFailure(32), true, "old contents"}));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, TargetLockRefused,
    testing::Values(TFaultCase{"Again", {.LockError = EAGAIN}, {}, InOutFailure(32)},
                    TFaultCase{"AccessDenied", {.LockError = EACCES}, {}, InOutFailure(32)}),
    CaseName);

// Faults of the source.
class SourceFaults : public SystemCallFaults {
  protected:
    void SetUp() override {
        SystemCallFaults::SetUp();
        Arm(Write("record.gb", kSmallRecord), false);
    }
};

class SourceReadsCarriedOn : public SourceFaults {};

TEST_P(SourceReadsCarriedOn, GiveTheWholeChain) {
    EXPECT_EQ(Run(), (TRunOutcome{"", true, std::string(kSmallResidues)}));
}

INSTANTIATE_TEST_SUITE_P(Reads, SourceReadsCarriedOn,
                         testing::Values(TFaultCase{"Interrupted", {.Interrupt = true}, {5, 7}, ""},
                                         TFaultCase{"Short", {.MaxCount = 1}, {}, ""}),
                         CaseName);

class SourceLocksMissing : public SourceFaults {};

TEST_P(SourceLocksMissing, DoNotStopTheRun) {
    EXPECT_EQ(Run(), (TRunOutcome{"", true, std::string(kSmallResidues)}));
}

INSTANTIATE_TEST_SUITE_P(Locks, SourceLocksMissing, testing::ValuesIn(kMissingLocks), CaseName);

// A later source of a FASTA file that is the FASTA file itself, where the file system keeps no
// locks to refuse it: the sink checks every new source against the open file, with nothing
// written into it.
class FastaSourceLocksMissing : public SystemCallFaults {};

TEST_P(FastaSourceLocksMissing, ASourceThatIsTheFastaFileIsRefused) {
    // The filter takes the entry's chain line "ORIGIN" for a start marker.
    const std::string first =
        Write("first.gb", "LOCUS       FIRST\nORIGIN      \n        1 origin\n//\n");
    const std::string fasta = Write("all.fasta", "");
    Arm(fasta, true);
    TFastaSink sink(fasta, TFastaForm{});
    TRunSettings settings;
    settings.Method = emIntelligent;
    TRunSummary summary;
    RunExtraction(first, sink, settings, summary);
    const std::string entry = Read(fasta);
    ASSERT_EQ(entry, ">FIRST\nORIGIN\n");
    std::string error;
    try {
        RunExtraction(fasta, sink, settings, summary);
    } catch (...) {
        error = DescribeCurrentError();
    }
    sink.Close();
    Injected.Armed = false;
    EXPECT_EQ(error, InOutFailure(32));
    EXPECT_EQ(Read(fasta), entry);
}

INSTANTIATE_TEST_SUITE_P(Locks, FastaSourceLocksMissing, testing::ValuesIn(kMissingLocks),
                         CaseName);

class SourceLockRefused : public SourceFaults {};

TEST_P(SourceLockRefused, CreatesNoTarget) {
    EXPECT_EQ(Run(), (TRunOutcome{InOutFailure(32), false, ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, SourceLockRefused,
    testing::Values(TFaultCase{"Again", {.LockError = EAGAIN}, {}, InOutFailure(32)},
                    TFaultCase{"AccessDenied", {.LockError = EACCES}, {}, InOutFailure(32)}),
    CaseName);

// A close of the source that fails ends the run with its error once the records have been
// read: the entries of the complete ones stay in the FASTA file, which stays open for the
// sources after it.
class SourceCloseFailing : public SourceFaults {};

TEST_P(SourceCloseFailing, KeepsTheEntriesOfTheRecordsRead) {
    Write("record.gb", std::string(kSmallRecord) + std::string(kSmallRecord));
    const std::string fasta = PathOf("all.fasta");
    TFastaSink sink(fasta, TFastaForm{.Width = 60, .KeepCase = true});
    TRunSettings settings;
    settings.AllRecords = true;
    TRunSummary summary;
    try {
        RunExtraction(PathOf("record.gb"), sink, settings, summary);
        ADD_FAILURE() << "the failing close went unnoticed";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Role(), frSource);
        EXPECT_EQ(DescribeCurrentError(), GetParam().Error);
    }
    Injected.Armed = false;
    sink.Close();
    const std::string entry = ">SMALL\n" + std::string(kSmallResidues.substr(0, 60)) + "\n" +
                              std::string(kSmallResidues.substr(60)) + "\n";
    EXPECT_EQ(Read(fasta), entry + entry);
}

INSTANTIATE_TEST_SUITE_P(
    Close, SourceCloseFailing,
    testing::Values(TFaultCase{"DeviceFailure", {.CloseError = EIO}, {}, kDeviceFailure},
                    TFaultCase{"Interrupted", {.CloseError = EINTR}, {}, InOutFailure(31)}),
    CaseName);

// A read that fails before the start marker leaves no target.
class SourceReadsFailingWhileSearching : public SourceFaults {};

TEST_P(SourceReadsFailingWhileSearching, CreateNoTarget) {
    EXPECT_EQ(Run(), (TRunOutcome{kDeviceFailure, false, ""}));
}

// Blocks of 16 bytes: the start marker ends with the second.
INSTANTIATE_TEST_SUITE_P(
    Reads, SourceReadsFailingWhileSearching,
    testing::Values(TFaultCase{"First", {.FailingCall = 1, .Error = EIO}, {16, 16}, kDeviceFailure},
                    TFaultCase{
                        "Second", {.FailingCall = 2, .Error = EIO}, {16, 16}, kDeviceFailure}),
    CaseName);

// A read that fails inside the section leaves a target holding what the bytes read before it
// gave, up to the last of them: the line being read when the read failed contributes what
// arrived of it, as the run never holds a whole line.
class SourceReadsFailingInTheSection : public SourceFaults {};

TEST_P(SourceReadsFailingInTheSection, KeepWhatWasRead) {
    const TRunOutcome outcome = Run();
    ASSERT_TRUE(outcome.TargetExists);
    EXPECT_TRUE(kSmallResidues.starts_with(outcome.Target)) << outcome.Target;
}

// Blocks of 16 bytes: the first sequence line ends in the seventh, the second in the ninth.
INSTANTIATE_TEST_SUITE_P(
    Reads, SourceReadsFailingInTheSection,
    testing::Values(
        TFaultCase{"Third", {.FailingCall = 3, .Error = EIO}, {16, 16}, kDeviceFailure},
        TFaultCase{"Eighth", {.FailingCall = 8, .Error = EIO}, {16, 16}, kDeviceFailure},
        TFaultCase{"Ninth", {.FailingCall = 9, .Error = EIO}, {16, 16}, kDeviceFailure}),
    CaseName);

}  // namespace
