// The report on standard error: each line after the program's name, and the lines that come
// together (the IDs no record had) written out in large pieces, not one write a line.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "ChosenIds.h"
#include "ErrorReport.h"

namespace {

// A stream that keeps every write it is given, unbuffered as standard error is.
class TRecordedStream {
  public:
    TRecordedStream() {
        const cookie_io_functions_t calls{nullptr, &TRecordedStream::Write, nullptr, nullptr};
        stream_ = ::fopencookie(this, "w", calls);
        std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
    ~TRecordedStream() { std::fclose(stream_); }
    TRecordedStream(const TRecordedStream&) = delete;
    TRecordedStream& operator=(const TRecordedStream&) = delete;

    std::FILE* Stream() const { return stream_; }
    const std::vector<std::string>& Writes() const { return writes_; }
    std::string Written() const {
        std::string all;
        for (const std::string& write : writes_) all += write;
        return all;
    }

  private:
    static ssize_t Write(void* cookie, const char* bytes, std::size_t size) {
        static_cast<TRecordedStream*>(cookie)->writes_.emplace_back(bytes, size);
        return static_cast<ssize_t>(size);
    }

    std::FILE* stream_ = nullptr;
    std::vector<std::string> writes_;
};

TEST(ErrorReport, ALineIsWrittenAtOnceAfterTheProgramsName) {
    TRecordedStream errors;
    TErrorReport report(errors.Stream(), 1, false);
    report.Report(rkFailure, "source.gb: it failed");
    // Before the next line comes: a message is not held back.
    EXPECT_EQ(errors.Written(), "ravelind-extract: source.gb: it failed\n");
    report.Report(rkNotice, "source.gb: a notice");
    report.End();
    EXPECT_EQ(errors.Written(),
              "ravelind-extract: source.gb: it failed\nravelind-extract: source.gb: a notice\n");
}

// A hundred thousand lines (6 MB) between BeginLines and EndLines: every one of them, in their
// order, in a few dozen writes; the line before them and the one after are written at once.
TEST(ErrorReport, LinesThatComeTogetherAreWrittenInLargePieces) {
    TRecordedStream errors;
    TErrorReport report(errors.Stream(), 1, false);
    report.Report(rkFailure, "before");
    constexpr int kCount = 100000;
    std::string expected = "ravelind-extract: before\n";
    report.BeginLines();
    for (int id = 0; id < kCount; ++id) {
        const std::string line = "ID" + std::to_string(id) + ": no record of this ID in any source";
        report.Report(rkFailure, line);
        expected += "ravelind-extract: " + line + "\n";
    }
    report.EndLines();
    EXPECT_EQ(errors.Written(), expected);
    EXPECT_LE(errors.Writes().size(), 1U + 6000000U / (128U << 10));
    report.Report(rkFailure, "after");
    EXPECT_EQ(errors.Writes().back(), "ravelind-extract: after\n");
    report.End();
    EXPECT_EQ(errors.Written(), expected + "ravelind-extract: after\n");
}

// Lines held when the batch ends by another way are still written.
TEST(ErrorReport, TheEndWritesWhatIsHeld) {
    TRecordedStream errors;
    TErrorReport report(errors.Stream(), 1, false);
    report.BeginLines();
    report.Report(rkFailure, "held");
    report.End();
    EXPECT_EQ(errors.Written(), "ravelind-extract: held\n");
}

// A held line longer than the room for held lines (an ID of 300 KiB) comes between the lines
// before and after it, whole; so does one that only just fits.
TEST(ErrorReport, AHeldLineLongerThanTheRoomKeepsItsPlace) {
    for (const std::size_t length : {std::size_t{300} << 10, (std::size_t{256} << 10) - 19}) {
        SCOPED_TRACE(length);
        TRecordedStream errors;
        TErrorReport report(errors.Stream(), 1, false);
        report.BeginLines();
        const std::string longLine(length, 'L');
        for (const std::string& line : {std::string("first"), longLine, std::string("last")}) {
            report.Report(rkFailure, line);
        }
        report.EndLines();
        EXPECT_EQ(errors.Written(), "ravelind-extract: first\nravelind-extract: " + longLine +
                                        "\nravelind-extract: last\n");
    }
}

// The lines of the IDs no record had, for sets just below and at the count from which they are
// made on several threads, and for one of many parts: each line once, in the set's order, the
// same bytes either way, whether a part begins inside a run of found IDs or holds only found
// ones; what comes back says whether there was one.
TEST(ErrorReport, TheLinesOfMissingIdsAreTheSameOnOneThreadAsOnSeveral) {
    constexpr std::string_view kMessage = ": no record of this ID in any source";
    const struct {
        std::size_t Count;
        int FoundRun;  // IDs found in runs of this many, with as many missing between them
    } cases[] = {
        {TErrorReport::kIdsOnThreads - 1, 0},
        {TErrorReport::kIdsOnThreads, 0},
        {TErrorReport::kIdsOnThreads, 7},
        {TErrorReport::kIdsOnThreads + 1, 1},
        {200000, 3},
        {200000, 5000},
        {200000, -1},  // every one found
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.Count << " IDs, runs of " << row.FoundRun);
        TChosenIds ids;
        std::vector<std::string> names;
        for (std::size_t index = 0; index < row.Count; ++index) {
            // Of 1 to 19 bytes, so that the lines differ in length.
            names.push_back(std::string(index % 12, 'P') + std::to_string(index));
            ids.Add(names.back());
        }
        std::string expected;
        for (std::size_t index = 0; index < row.Count; ++index) {
            const bool found =
                row.FoundRun < 0 ||
                (row.FoundRun > 0 && (index / static_cast<std::size_t>(row.FoundRun)) % 2 == 1);
            if (found) {
                ASSERT_TRUE(ids.ChoosesName(names[index]));
            } else {
                expected += "ravelind-extract: " + names[index] + std::string(kMessage) + "\n";
            }
        }
        TRecordedStream errors;
        TErrorReport report(errors.Stream(), 1, false);
        report.Report(rkFailure, "before");
        EXPECT_EQ(report.ReportMissingIds(ids, kMessage), !expected.empty());
        report.Report(rkFailure, "after");
        report.End();
        // Compared by the place of the first difference: a diff of megabytes helps nobody.
        const std::string written = errors.Written();
        expected.insert(0, "ravelind-extract: before\n").append("ravelind-extract: after\n");
        const auto differs =
            std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first;
        EXPECT_TRUE(written == expected)
            << written.size() << " bytes written, " << expected.size() << " expected; first "
            << "difference at " << (differs - written.begin()) << ": "
            << std::string_view(written).substr(static_cast<std::size_t>(differs - written.begin()),
                                                60);
    }
}

}  // namespace
