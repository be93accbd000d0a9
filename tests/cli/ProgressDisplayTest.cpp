// The progress line: when it shows, what it says, how often it is redrawn and that it goes away.
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ProgressDisplay.h"

namespace {

using namespace std::chrono_literals;

// These are 64-bit so that the terabyte case of the table below, (kGiB << 10) * 5, does not
// overflow.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = kMiB << 10;

// A display that writes into memory, on a clock the test moves.
class ProgressDisplayTest : public testing::Test {
  protected:
    // The stream allocates buffer_ itself and refreshes buffer_ and size_ only on a flush or on
    // closing, so neither may be read before that.
    void SetUp() override {
        stream_ = ::open_memstream(&buffer_, &size_);
        ASSERT_NE(stream_, nullptr);
    }
    void TearDown() override {
        // Closing comes first because the stream may still flush into the buffer and move it;
        // freeing the buffer is then up to the caller.
        std::fclose(stream_);
        std::free(buffer_);
    }

    TProgressDisplay Display(std::size_t sourceCount) {
        // The clock reads now_ through the fixture at each call, so an Advance made after the
        // display was built still reaches it.
        return {stream_, sourceCount, [this] { return now_; }};
    }
    // Everything written so far.
    std::string Written() {
        // Without the flush, buffer_ and size_ would still describe the state at the previous one.
        std::fflush(stream_);
        return {buffer_, size_};
    }
    void Advance(std::chrono::milliseconds time) { now_ += time; }

  private:
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::chrono::steady_clock::time_point now_{};
};

TEST_F(ProgressDisplayTest, ASingleShortSourceShowsNothing) {
    TProgressDisplay display = Display(1);
    // Exactly 64 MiB is not yet over the limit, so a single source of this size stays silent, and
    // Clear has no line to remove.
    display.BeginSource(1, "P01.gb", 64 * kMiB);
    display.Update(64 * kMiB);
    display.Clear();
    EXPECT_EQ(Written(), "");
}

TEST_F(ProgressDisplayTest, SeveralSourcesAreShownAtMostTenTimesASecondAndCleared) {
    TProgressDisplay display = Display(2);
    display.BeginSource(1, "a.gb", 1000);
    // The line is drawn at 0 ms. At 50 ms an update is too early, at 100 ms it is drawn. The
    // second source begins at that same moment and its update comes 99 ms later, so b.gb never
    // appears.
    Advance(50ms);
    display.Update(500);
    Advance(50ms);
    display.Update(1000);
    display.BeginSource(2, "b.gb", 10);
    Advance(99ms);
    display.Update(10);
    display.Clear();
    EXPECT_EQ(Written(),
              "\r[1/2] 0 B of 1000 B (0%) a.gb\033[K"
              "\r[1/2] 1000 B of 1000 B (100%) a.gb\033[K"
              "\r\033[K");
}

TEST_F(ProgressDisplayTest, ASourceOverSixtyFourMiBIsShown) {
    TProgressDisplay display = Display(1);
    // One byte over the limit is enough. That byte also explains the 49%: 32 MiB is just under
    // half of the size, and the percentage is rounded down.
    display.BeginSource(1, "big.gb", 64 * kMiB + 1);
    Advance(100ms);
    display.Update(32 * kMiB);
    EXPECT_EQ(Written(),
              "\r[1/1] 0 B of 64.0 MiB (0%) big.gb\033[K"
              "\r[1/1] 32.0 MiB of 64.0 MiB (49%) big.gb\033[K");
}

TEST_F(ProgressDisplayTest, ASourceOfUnknownSizeIsShownOnceItHasGivenSixtyFourMiB) {
    TProgressDisplay display = Display(1);
    display.BeginSource(1, "standard input", std::nullopt);
    display.Update(64 * kMiB);
    EXPECT_EQ(Written(), "");
    // The clock has not moved since the start, so the first drawing waits for no interval. With no
    // size known, the line has neither a total nor a percentage.
    display.Update(65 * kMiB);
    display.Clear();
    EXPECT_EQ(Written(), "\r[1/1] 65.0 MiB standard input\033[K\r\033[K");
}

TEST_F(ProgressDisplayTest, TheLineFitsTheTerminalAndMovesNoCursor) {
    TProgressDisplay display = Display(2);
    std::string name = "new\nline\033x";
    // A "ü" takes two bytes in UTF-8. The fixed part up to "new?line?x" takes 32 bytes, so 23 of
    // the 40 fit: 32 + 46 = 78.
    for (int index = 0; index < 40; ++index) name += "ü";
    display.BeginSource(1, name, 1);
    const std::string written = Written();
    const std::string prefix = "\r[1/2] 0 B of 1 B (0%) new?line?x";
    ASSERT_TRUE(written.starts_with(prefix)) << written;
    ASSERT_TRUE(written.ends_with("\033[K"));
    // At most 79 columns of the 80 a terminal is taken to have when it cannot be asked; the
    // 79th byte would have cut a "ü" in two.
    const std::string line = written.substr(1, written.size() - 4);
    EXPECT_EQ(line.size(), 78u);
    EXPECT_TRUE(line.ends_with("ü")) << line;
}

// An empty source has been read whole as soon as it is begun; DEL is a control byte as well.
TEST_F(ProgressDisplayTest, AnEmptySourceIsWholeAndDelIsNoCharacter) {
    TProgressDisplay display = Display(2);
    // The hexadecimal escape ends at the full stop, which is no hexadecimal digit, so the name
    // holds the single byte 0x7F.
    display.BeginSource(1, "empty\x7f.gb", 0);
    display.Clear();
    EXPECT_EQ(Written(), "\r[1/2] 0 B of 0 B (100%) empty?.gb\033[K\r\033[K");
}

TEST_F(ProgressDisplayTest, ClearWritesNothingWhenNothingIsShown) {
    TProgressDisplay display = Display(3);
    display.Clear();
    EXPECT_EQ(Written(), "");
}

struct TByteCase {
    std::uint64_t Bytes;
    const char* Text;
};

class ByteCountText : public testing::TestWithParam<TByteCase> {};

TEST_P(ByteCountText, UsesTheLargestUnitBelowTheCount) {
    // The leading :: picks the global function; unqualified, the name would mean the test suite's
    // class.
    EXPECT_EQ(::ByteCountText(GetParam().Bytes), GetParam().Text);
}

// The values sit at the edge of a unit, 1023 against 1024, or check the decimal: 1536 / 1024 =
// 1.5. Plain bytes have no decimal.
INSTANTIATE_TEST_SUITE_P(Counts, ByteCountText,
                         testing::Values(TByteCase{0, "0 B"}, TByteCase{1023, "1023 B"},
                                         TByteCase{1024, "1.0 KiB"}, TByteCase{1536, "1.5 KiB"},
                                         TByteCase{64 * kMiB, "64.0 MiB"},
                                         TByteCase{3 * kGiB, "3.0 GiB"},
                                         TByteCase{(kGiB << 10) * 5, "5.0 TiB"}));

}  // namespace
