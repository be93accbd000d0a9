// The run's stages: reading (and decompressing) and writing on threads of their own must change
// nothing but the time. Every case runs twice, on one thread and with the stages, with the same
// fault injected into the same system call, and both must leave the same outcome: the error,
// the target's bytes and how far the run came. This executable wraps read() and write() for the
// source and the target under test (every other descriptor is passed through untouched); the
// wrappers may slow a stage down, so that the others run ahead of it or wait on it mid-block.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "Gzip.h"
#include "Interruption.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "WatchedFile.h"
#include "io/Inflaters.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

// What to do to the calls on the two files. Counts start at 1.
struct TFaultPlan {
    int FailingRead = 0;   // from this read of the source on, every read fails (0: none does)
    int FailingWrite = 0;  // from this write of the target on, every write fails (0: none does)
    int WriteError = EIO;
    std::chrono::microseconds ReadDelay{};   // every read of the source waits this long first
    std::chrono::microseconds WriteDelay{};  // every write of the target waits this long first
};

// The stages' threads call the wrappers too, so everything here is atomic or set before Armed.
struct TInjection {
    std::atomic<bool> Armed = false;
    TWatchedFile Source;
    TWatchedFile Target;
    TFaultPlan Plan;
    std::atomic<int> Reads = 0;
    std::atomic<int> Writes = 0;
    std::thread::id Caller;
    std::atomic<bool> ReadElsewhere = false;     // a read of the source on another thread
    std::atomic<bool> WrittenElsewhere = false;  // a write of the target on another thread
};

TInjection Injected;

}  // namespace

extern "C" ssize_t read(int descriptor, void* bytes, std::size_t count) {
    static const auto next = NextFunction<ssize_t (*)(int, void*, std::size_t)>("read");
    if (Injected.Armed && Injected.Source.Holds(descriptor)) {
        if (std::this_thread::get_id() != Injected.Caller) Injected.ReadElsewhere = true;
        std::this_thread::sleep_for(Injected.Plan.ReadDelay);
        const int call = ++Injected.Reads;
        if (Injected.Plan.FailingRead != 0 && call >= Injected.Plan.FailingRead) {
            errno = EIO;
            return -1;
        }
    }
    return next(descriptor, bytes, count);
}

extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t count) {
    static const auto next = NextFunction<ssize_t (*)(int, const void*, std::size_t)>("write");
    if (Injected.Armed && Injected.Target.Holds(descriptor)) {
        if (std::this_thread::get_id() != Injected.Caller) Injected.WrittenElsewhere = true;
        std::this_thread::sleep_for(Injected.Plan.WriteDelay);
        const int call = ++Injected.Writes;
        if (Injected.Plan.FailingWrite != 0 && call >= Injected.Plan.FailingWrite) {
            errno = Injected.Plan.WriteError;
            return -1;
        }
    }
    return next(descriptor, bytes, count);
}

namespace {

// A run's outcome with how far it came.
struct TStagedOutcome {
    TRunOutcome Run;
    TFileRole Role = frUnknown;  // of the file an I/O error names
    std::uint64_t Records = 0;
    std::uint64_t PassedOverOrigins = 0;
    bool operator==(const TStagedOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TStagedOutcome& outcome) {
    return out << outcome.Run << " of file role " << outcome.Role << " after " << outcome.Records
               << " records, " << outcome.PassedOverOrigins << " ORIGIN lines passed over";
}

// How long each call of a stage takes at least.
struct TPace {
    const char* Name;
    std::chrono::microseconds Read;
    std::chrono::microseconds Write;
};

// How a case's run writes its chains.
enum TSinkKind { skChainFile, skFasta, skRecordFiles };

struct TCase {
    const char* Name;
    std::string Source;  // the source's bytes
    TSinkKind Sink = skChainFile;
    bool AllRecords = false;
};

void PrintTo(const TCase& testCase, std::ostream* out) { *out << testCase.Name; }

// A record of `lines` sequence lines of letters that do not repeat, so that compressed it still
// takes many reads.
std::string VariedRecord(int lines) {
    std::string record = "ORIGIN      \n";
    std::uint32_t state = 12345;
    for (int line = 0; line < lines; ++line) {
        const std::string number = std::to_string(line * 60 + 1);
        record += std::string(9 - number.size(), ' ') + number;
        for (int block = 0; block < 6; ++block) {
            record += ' ';
            for (int letter = 0; letter < 10; ++letter) {
                state = state * 1103515245 + 12345;
                record += "acgtn"[(state >> 16) % 5];
            }
        }
        record += '\n';
    }
    return record + "//\n";
}

// Several records, one of another layout among them, and some long enough for many blocks.
std::string Records() {
    std::string text;
    for (int record = 1; record <= 8; ++record) {
        text += "LOCUS       R" + std::to_string(record) + "\nVERSION     R" +
                std::to_string(record) + ".1\n";
        if (record == 3) text += "ORIGIN  of another layout\n";
        text += VariedRecord(record * 40);
    }
    return text;
}

// Records of which the fourth holds '>' near the end of its long chain, which FASTA cannot
// carry: its entry, written in many blocks by then, is taken back out of the file.
std::string RecordsWithARefusedEntry() {
    std::string text;
    for (int record = 1; record <= 5; ++record) {
        text += "LOCUS       R" + std::to_string(record) + "\nVERSION     R" +
                std::to_string(record) + ".1\n";
        const std::string section = VariedRecord(record * 30);
        const std::size_t mark = record == 4 ? section.size() - 20 : section.size();
        text.append(section, 0, mark);
        if (record == 4) text += '>';
        text.append(section, mark);
    }
    return text;
}

// gzip data cut short inside the second half of the record: damage that the reading stage
// meets after many good blocks.
std::string CutShort(const std::string& stored) { return stored.substr(0, stored.size() * 3 / 4); }

const TCase kCases[] = {
    {"ChainFile", VariedRecord(400)},
    {"ChainFileCrLf", WithCrLf(VariedRecord(400))},
    {"CompressedChainFile", GzipMember(VariedRecord(400))},
    {"DamagedCompressedChainFile", CutShort(GzipMember(VariedRecord(400)))},
    {"FastaEntries", Records(), skFasta, true},
    {"CompressedFastaEntries", GzipMember(Records()), skFasta, true},
    {"RecordFiles", Records(), skRecordFiles, true},
    {"RefusedFastaEntry", RecordsWithARefusedEntry(), skFasta, true},
};

// The byte the target holds before each run, which no chain of the cases has.
constexpr char kOlder = '#';

// Small blocks, so that a record takes many of each and the stages have work in flight.
TRunBuffers Buffers(TStaging staging) { return {1024, 1024, staging}; }

// About `points` of the calls 1 to `calls`, spread evenly, the first and the last among them.
std::vector<int> Spread(int calls, int points) {
    std::vector<int> chosen;
    const int step = std::max(1, (calls - 1) / std::max(1, points - 1));
    for (int call = 1; call < calls; call += step) chosen.push_back(call);
    chosen.push_back(calls);
    return chosen;
}

class PipelineTest : public TempFolder, public testing::WithParamInterface<TCase> {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        // A delay is the time asked for, not up to the 50 µs more that Linux may add by default to
        // wake several sleepers at once; the stages' threads inherit it.
        ASSERT_EQ(::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL), 0);
        source_ = Write("record.gb", GetParam().Source);
        // The target exists before the run, so that its inode is known.
        target_ = Write("chain.out", "");
        ASSERT_TRUE(Injected.Source.Watch(source_));
        ASSERT_TRUE(Injected.Target.Watch(target_));
    }

    void TearDown() override {
        Injected.Armed = false;
        TempFolder::TearDown();
    }

    // Runs the case with `plan` injected; the record files sink writes every record's chain
    // into the one target, so that the wrappers see it.
    TStagedOutcome Run(const TFaultPlan& plan, TStaging staging) {
        // Older bytes, more than any chain of the cases: a run that begins to write the target
        // writes over them, and none may be left, whatever failed.
        const std::string older(std::size_t{1} << 18, kOlder);
        Write("chain.out", older);
        Injected.Plan = plan;
        Injected.Reads = 0;
        Injected.Writes = 0;
        Injected.Caller = std::this_thread::get_id();
        Injected.ReadElsewhere = false;
        Injected.WrittenElsewhere = false;
        Injected.Armed = true;
        TRunSettings settings;
        settings.Method = emIntelligent;
        settings.Buffers = Buffers(staging);
        settings.AllRecords = GetParam().AllRecords;
        settings.Decompressor = MakeInflater;
        TRunSummary summary;
        TStagedOutcome outcome;
        // As a batch writes its files: over what they hold.
        const TRunFile target = TNamedFile(target_, tsWrittenOver);
        try {
            switch (GetParam().Sink) {
                case skChainFile: {
                    TChainFilesSink sink(target);
                    RunExtraction(source_, sink, settings, summary);
                    break;
                }
                case skFasta: {
                    // Upper case by default: the letters go through that step too.
                    TFastaSink sink(target, TFastaForm{.Width = 60});
                    RunExtraction(source_, sink, settings, summary);
                    sink.Close();
                    break;
                }
                case skRecordFiles: {
                    // Each record's file is the one target again, reopened and written over:
                    // what stays is the last record's chain, or the failed one's beginning.
                    TChainFilesSink sink(
                        [&](const TRecordInfo&, const TOpenSource&) { return TRunFile(target); },
                        cfFileEachRecord);
                    RunExtraction(source_, sink, settings, summary);
                    break;
                }
            }
        } catch (const EInOutError& error) {
            outcome.Run.Error = DescribeError(error);
            outcome.Role = error.Role();
        } catch (...) {
            outcome.Run.Error = DescribeCurrentError();
        }
        Injected.Armed = false;
        outcome.Run.TargetExists = Exists(target_);
        outcome.Run.Target = Read(target_);
        if (outcome.Run.Target != older) {
            EXPECT_EQ(outcome.Run.Target.find(kOlder), std::string::npos);
        }
        outcome.Records = summary.Records;
        outcome.PassedOverOrigins = summary.PassedOverOrigins;
        return outcome;
    }

    // The outcome on one thread, which the stages must give too.
    void ExpectSameOutcome(const TFaultPlan& plan) {
        ExpectOutcome(plan, OutcomeOnOneThread(plan));
    }

    // The outcome on one thread, which delays cannot change: one thread does every call in
    // the same order however long each takes, so it runs at full speed.
    TStagedOutcome OutcomeOnOneThread(TFaultPlan plan) {
        plan.ReadDelay = {};
        plan.WriteDelay = {};
        TStagedOutcome outcome = Run(plan, sgNever);
        EXPECT_FALSE(Injected.ReadElsewhere || Injected.WrittenElsewhere);
        return outcome;
    }

    // The stages with `plan` must give `expected`.
    void ExpectOutcome(const TFaultPlan& plan, const TStagedOutcome& expected) {
        const TStagedOutcome staged = Run(plan, sgAlways);
        EXPECT_EQ(staged, expected);
    }

    // A read and a write that both fail, each at a spread of calls, with the stages at `pace`.
    void ExpectTheEarlierFailureToWin(const TPace& pace) {
        const auto [reads, writes] = CallsOfACleanRun();
        for (const int write : Spread(writes, 3)) {
            for (const int read : Spread(reads, 40)) {
                SCOPED_TRACE(std::string(pace.Name) + ", read " + std::to_string(read) +
                             ", write " + std::to_string(write));
                ExpectSameOutcome({.FailingRead = read,
                                   .FailingWrite = write,
                                   .WriteError = ENOSPC,
                                   .ReadDelay = pace.Read,
                                   .WriteDelay = pace.Write});
            }
        }
    }

    // The system calls a run without faults makes on each file.
    std::pair<int, int> CallsOfACleanRun() {
        Run({}, sgAlways);
        // The stages did run: the source was read and the target written on their threads.
        EXPECT_TRUE(Injected.ReadElsewhere);
        EXPECT_TRUE(Injected.WrittenElsewhere);
        return {Injected.Reads.load(), Injected.Writes.load()};
    }

    std::string source_;
    std::string target_;
};

// The stages' delays: none, a slow reading stage that the others wait for, a slow writing stage
// whose buffers are all full while the run and the reading stage are mid-block.
const TPace kPaces[] = {
    {"at full speed", {}, {}},
    {"reading slowly", std::chrono::microseconds(100), {}},
    {"writing slowly", {}, std::chrono::microseconds(100)},
};

TEST_P(PipelineTest, GiveTheBytesOfOneThread) {
    const auto [reads, writes] = CallsOfACleanRun();
    // More blocks than the stages hold at once.
    EXPECT_GT(reads, 8);
    EXPECT_GT(writes, 4);
    for (const auto& pace : kPaces) {
        SCOPED_TRACE(pace.Name);
        ExpectSameOutcome({.ReadDelay = pace.Read, .WriteDelay = pace.Write});
    }
}

// A read that fails ends the run where the run's own read would have: after the chain of every
// byte read before it, and before anything after it.
TEST_P(PipelineTest, AFailingReadEndsTheRunWhereItWouldOnOneThread) {
    const int reads = CallsOfACleanRun().first;
    for (const auto& pace : kPaces) {
        for (const int failing : Spread(reads, 24)) {
            SCOPED_TRACE(std::string(pace.Name) + ", read " + std::to_string(failing));
            ExpectSameOutcome(
                {.FailingRead = failing, .ReadDelay = pace.Read, .WriteDelay = pace.Write});
        }
    }
}

// A write that fails is the run's error, whatever the run did after handing its block over:
// nothing of a later block reaches the target, and the run stops where the one-thread run
// stopped, with the records counted up to there.
TEST_P(PipelineTest, AFailingWriteEndsTheRunWhereItWouldOnOneThread) {
    const int writes = CallsOfACleanRun().second;
    for (const auto& pace : kPaces) {
        for (const int failing : Spread(writes, 24)) {
            SCOPED_TRACE(std::string(pace.Name) + ", write " + std::to_string(failing));
            // A full disk is one of the write errors that matter most.
            ExpectSameOutcome({.FailingWrite = failing,
                               .WriteError = failing % 2 == 0 ? ENOSPC : EIO,
                               .ReadDelay = pace.Read,
                               .WriteDelay = pace.Write});
        }
    }
}

// A read and a write that both fail: the one that comes first in the one-thread run's order is
// the error, however far ahead the reading stage was or however far behind the writing stage.
// Every read is tried against a few writes: a read fails right after a write that failed on the
// writing stage's thread only while the run is a few blocks ahead of that stage.
// Each pace on its own, so that the three can run side by side.
TEST_P(PipelineTest, OfAFailingReadAndWriteTheEarlierInTheRunsOrderWinsAtFullSpeed) {
    ExpectTheEarlierFailureToWin(kPaces[0]);
}

TEST_P(PipelineTest, OfAFailingReadAndWriteTheEarlierInTheRunsOrderWinsReadingSlowly) {
    ExpectTheEarlierFailureToWin(kPaces[1]);
}

TEST_P(PipelineTest, OfAFailingReadAndWriteTheEarlierInTheRunsOrderWinsWritingSlowly) {
    ExpectTheEarlierFailureToWin(kPaces[2]);
}

INSTANTIATE_TEST_SUITE_P(Sinks, PipelineTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& param) {
                             return std::string(param.param.Name);
                         });

}  // namespace

namespace {

// Which stages a run has when it chooses by itself: threads only where they pay, and only where
// nobody else can see how far a source was read.
class StagesTest : public TempFolder {
  protected:
    void TearDown() override {
        Injected.Armed = false;
        TempFolder::TearDown();
    }

    // Runs `source` into `target` by name (or `descriptor`, when open, as the source) and
    // tells which of the two files were reached from another thread.
    std::pair<bool, bool> Threads(const std::string& source, const std::string& target,
                                  bool allRecords, int descriptor = -1) {
        EXPECT_TRUE(Injected.Source.Watch(source));
        // The target where it is there already: a file the run makes cannot be watched before.
        Injected.Target.Watch(target);
        Injected.Plan = {};
        Injected.Caller = std::this_thread::get_id();
        Injected.ReadElsewhere = false;
        Injected.WrittenElsewhere = false;
        Injected.Armed = true;
        TRunSettings settings;
        settings.Decompressor = MakeInflater;
        settings.AllRecords = allRecords;
        const TRunFile sourceFile =
            descriptor >= 0 ? TRunFile(TOpenDescriptor{descriptor}) : TRunFile(source);
        TChainFilesSink sink(target);
        TRunSummary summary;
        RunExtraction(sourceFile, sink, settings, summary);
        Injected.Armed = false;
        return {Injected.ReadElsewhere.load(), Injected.WrittenElsewhere.load()};
    }
};

TEST_F(StagesTest, AreChosenByTheSource) {
    const TBuiltRecord large = LongRecord(80000);  // 6 MB
    const std::string target = Write("chain.ptn", "");
    const std::string compressed = GzipMember(VariedRecord(12000));  // 350 KB, a chain of 720 KB
    const std::string largeCompressed = GzipMember(VariedRecord(80000));
    const struct {
        const char* Name;
        std::string Bytes;
        bool AllRecords;
        std::size_t ChainSize;
        std::pair<bool, bool> Threads;  // reading, writing
    } cases[] = {
        {"small", std::string(kSmallRecord), true, kSmallResidues.size(), {false, false}},
        {"small and compressed", GzipMember(VariedRecord(1000)), true, 60000, {false, false}},
        // Decompressing on a thread of its own pays only where the run has much to do besides.
        // The chain fits one block of the writer, which the run's own thread writes at the end.
        {"compressed, the first record", compressed, false, 720000, {false, false}},
        {"compressed, every record", compressed, true, 720000, {true, false}},
        // A stored source is read where its bytes are extracted, but a large chain is written
        // on a thread of its own.
        {"large", large.Record, true, large.Residues.size(), {false, true}},
        {"large and compressed, the first record", largeCompressed, false, 4800000, {false, true}},
        {"large and compressed, every record", largeCompressed, true, 4800000, {true, true}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const std::string source = Write("record.gb", row.Bytes);
        EXPECT_EQ(Threads(source, target, row.AllRecords), row.Threads);
        EXPECT_EQ(Read(target).size(), row.ChainSize);
        // A device takes its chain on the run's thread.
        EXPECT_EQ(Threads(source, "/dev/null", row.AllRecords).second, false);
        // An open descriptor shares how far it was read with its owner: it is never read ahead.
        const int descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(Threads(source, target, row.AllRecords, descriptor),
                  (std::pair<bool, bool>{false, false}));
        ::close(descriptor);
    }
}

}  // namespace

namespace {

// A stop asked for while every stage is busy: the reading stage mid-read, the writing stage
// mid-write with its buffers full, the run waiting on one of them. The run stops at its next
// block, its stages with it, and removes the target it emptied. The request is for the whole
// process, so the run is made in a child process of its own.
class InterruptionTest : public TempFolder {};

TEST_F(InterruptionTest, StopsEveryStageAndRemovesTheTarget) {
    const std::string source = Write("record.gb.gz", GzipMember(VariedRecord(4000)));
    const std::string target = Write("chain.ptn", "old contents");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!Injected.Source.Watch(source) || !Injected.Target.Watch(target)) ::_exit(10);
        Injected.Plan = {.ReadDelay = std::chrono::microseconds(500),
                         .WriteDelay = std::chrono::microseconds(2000)};
        Injected.Caller = std::this_thread::get_id();
        Injected.Armed = true;
        TRunSettings settings;
        settings.Buffers = {1024, 1024, sgAlways};
        settings.Decompressor = MakeInflater;
        std::thread stop([] {
            // Until both stages have begun their work.
            while (!Injected.ReadElsewhere || !Injected.WrittenElsewhere) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            RequestInterruption(SIGINT);
        });
        int status = 1;
        try {
            RunExtraction(source, target, settings);
        } catch (const EInterrupted& stopped) {
            status = stopped.Signal() == SIGINT ? 0 : 2;
        } catch (...) {
            status = 3;
        }
        stop.join();
        // The run stopped before the end: far fewer writes than the chain's 240 blocks.
        if (status == 0 && Injected.Writes > 200) status = 4;
        if (status == 0 && Exists(target)) status = 5;
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // 1: the run ended without being stopped; 2, 3: by another error; 4: late; 5: target kept.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(source), GzipMember(VariedRecord(4000)));
}

}  // namespace
