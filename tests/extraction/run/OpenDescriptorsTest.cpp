// Runs on files that are already open, as standard input and output are: read and written where
// they stand, never truncated or closed, checked and locked as files opened by name are.
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "io/FileHandle.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace {

class OpenDescriptorsTest : public TempFolder {
  protected:
    static TFileHandle Open(const std::string& path, int flags) {
        return TFileHandle(::open(path.c_str(), flags | O_CLOEXEC, 0600));
    }

    // Runs and names the error, or "".
    static std::string Run(const TRunFile& source, const TRunFile& target,
                           const TRunSettings& settings = {}) {
        try {
            RunExtraction(source, target, settings);
        } catch (...) {
            return DescribeCurrentError();
        }
        return "";
    }

    // Whether a run could lock the file for writing now: nobody holds it any more.
    static bool Unlocked(const std::string& path) {
        const TFileHandle probe = Open(path, O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        return ::fcntl(probe.Descriptor(), F_OFD_SETLK, &lock) == 0;
    }
};

TEST_F(OpenDescriptorsTest, AnOpenSourceIsReadWhereItStandsAndStaysOpen) {
    const std::string path = Write("record.gb", "skipped\n" + std::string(kSmallRecord));
    const TFileHandle source = Open(path, O_RDONLY);
    ASSERT_EQ(::lseek(source.Descriptor(), 8, SEEK_SET), 8);
    EXPECT_EQ(Run(TOpenDescriptor{source.Descriptor()}, PathOf("chain.ptn")), "");
    EXPECT_EQ(Read(PathOf("chain.ptn")), kSmallResidues);
    EXPECT_NE(::fcntl(source.Descriptor(), F_GETFD), -1) << "the run closed the descriptor";
    EXPECT_TRUE(Unlocked(path));
}

TEST_F(OpenDescriptorsTest, AnOpenTargetIsWrittenWhereItStandsNeverEmptied) {
    const std::string source = Write("record.gb", kSmallRecord);
    const std::string path = Write("all.ptn", "before:");
    const TFileHandle target = Open(path, O_WRONLY | O_APPEND);
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        TRunSettings settings;
        settings.Method = method;
        EXPECT_EQ(Run(source, TOpenDescriptor{target.Descriptor()}, settings), "");
    }
    EXPECT_EQ(Read(path), "before:" + std::string(kSmallResidues) + std::string(kSmallResidues));
    EXPECT_TRUE(Unlocked(path));
    // A run that finds no sequence section leaves it alone.
    EXPECT_EQ(Run(Write("none.gb", "LOCUS       X\n//\n"), TOpenDescriptor{target.Descriptor()}),
              NoStartMarkerFailure());
    EXPECT_EQ(::write(target.Descriptor(), "|", 1), 1) << "the run closed the descriptor";
    EXPECT_EQ(Read(path),
              "before:" + std::string(kSmallResidues) + std::string(kSmallResidues) + "|");
}

// A run that fails after opening its files gives up their locks as one that succeeds: an adopted
// descriptor shares its open file, and the lock with it, with its owner, who keeps it open.
TEST_F(OpenDescriptorsTest, AFailedRunLeavesNoLockOnAnOpenFile) {
    // No end marker: the run fails after both files were opened and locked.
    const std::string cut = Write("cut.gb", "LOCUS       CUT\nORIGIN      \n        1 gatc\n");
    const std::string target = Write("all.ptn", "before:");
    const struct {
        const char* Name;
        std::string Path;  // of the file given as an open descriptor
        bool IsTarget;
    } cases[] = {
        {"an open target", target, true},
        {"an open source", cut, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const TFileHandle open = Open(row.Path, row.IsTarget ? O_WRONLY | O_APPEND : O_RDONLY);
        const TRunFile adopted = TOpenDescriptor{open.Descriptor()};
        EXPECT_EQ(row.IsTarget ? Run(cut, adopted) : Run(adopted, PathOf("chain.ptn")),
                  NoEndMarkerFailure());
        EXPECT_TRUE(Unlocked(row.Path));
    }
}

TEST_F(OpenDescriptorsTest, AnOpenTargetThatIsTheSourceIsRefused) {
    const std::string path = Write("record.gb", kSmallRecord);
    const TFileHandle target = Open(path, O_WRONLY | O_APPEND);
    const TFileHandle source = Open(path, O_RDONLY);
    EXPECT_EQ(Run(path, TOpenDescriptor{target.Descriptor()}), InOutFailure(32));
    EXPECT_EQ(Run(TOpenDescriptor{source.Descriptor()}, path), InOutFailure(32));
    EXPECT_EQ(Read(path), kSmallRecord);
}

TEST_F(OpenDescriptorsTest, PipesAtBothEnds) {
    int input[2];
    int output[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const TFileHandle inputRead(input[0]);
    TFileHandle inputWrite(input[1]);
    const TFileHandle outputRead(output[0]);
    TFileHandle outputWrite(output[1]);
    ASSERT_EQ(::write(inputWrite.Descriptor(), kSmallRecord.data(), kSmallRecord.size()),
              static_cast<ssize_t>(kSmallRecord.size()));
    inputWrite.Close();
    EXPECT_EQ(
        Run(TOpenDescriptor{inputRead.Descriptor()}, TOpenDescriptor{outputWrite.Descriptor()}),
        "");
    outputWrite.Close();
    std::string chain(200, '\0');
    const ssize_t count = ::read(outputRead.Descriptor(), chain.data(), chain.size());
    ASSERT_GE(count, 0);
    chain.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(chain, kSmallResidues);
}

TEST_F(OpenDescriptorsTest, ProgressCountsTheBytesRead) {
    const std::string record = std::string(kSmallRecord) + "after the record\n";
    const std::string source = Write("record.gb", record);
    std::vector<std::uint64_t> reported;
    TRunSettings settings;
    settings.Buffers = {16, 16};
    settings.Progress = [&](std::uint64_t bytes) { reported.push_back(bytes); };
    EXPECT_EQ(Run(source, PathOf("chain.ptn"), settings), "");
    // One report a block, up to the block that holds the end marker; nothing after it is read.
    std::vector<std::uint64_t> expected;
    for (std::uint64_t bytes = 16; bytes < kSmallRecord.size() + 16; bytes += 16) {
        expected.push_back(bytes);
    }
    EXPECT_EQ(reported, expected);
}

// A front end that must know which files a run has made its own (the command line's batch,
// which never replaces what it wrote) takes a target as the run's once BeginRecord has returned.
TEST_F(OpenDescriptorsTest, ABegunRecordsTargetIsOpenedAndEmptiedBeforeAnythingIsWritten) {
    // Counts the records begun, looking at the target as each has.
    class TBegunRecords final : public TRecordSink {
      public:
        TBegunRecords(TRecordSink& sink, const std::string& target, int& calls)
            : sink_(sink), target_(target), calls_(calls) {}
        void BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                         TChainWriter& writer) override {
            sink_.BeginRecord(record, source, writer);
            ++calls_;
            EXPECT_TRUE(Exists(target_));
            EXPECT_EQ(Read(target_), "");
        }
        void EndRecord(TChainWriter& writer) override { sink_.EndRecord(writer); }
        void EndSource(TChainWriter& writer) override { sink_.EndSource(writer); }
        void EndAfterError(TChainWriter& writer) noexcept override { sink_.EndAfterError(writer); }
        void EndAfterInterruption() noexcept override { sink_.EndAfterInterruption(); }

      private:
        TRecordSink& sink_;
        const std::string& target_;
        int& calls_;
    };
    struct TCase {
        const char* Name;
        std::string Record;
        bool TargetIsSource;
        int Calls;
    };
    const TCase cases[] = {
        {"complete", std::string(kSmallRecord), false, 1},
        {"no start marker", "LOCUS       X\n//\n", false, 0},
        {"no end marker", "ORIGIN      \n        1 gatc\n", false, 1},
        {"target refused", std::string(kSmallRecord), true, 0},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const std::string source = Write("record.gb", row.Record);
        const std::string target = row.TargetIsSource ? source : PathOf("chain.ptn");
        std::filesystem::remove(PathOf("chain.ptn"));
        int calls = 0;
        TChainFilesSink chainFile(target);
        TBegunRecords sink(chainFile, target, calls);
        TRunSummary summary;
        try {
            RunExtraction(source, sink, TRunSettings{}, summary);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(calls, row.Calls);
    }
}

}  // namespace
