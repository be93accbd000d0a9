// The report on standard error: each line after the program's name, and the lines that come
// together (the IDs no record had) written out in large pieces, not one write a line.
#include <cstdio>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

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

}  // namespace
