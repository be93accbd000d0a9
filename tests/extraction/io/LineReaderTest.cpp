// The reading convention: where lines end, which bytes are dropped, pieces of long lines, and
// whole lines in runs, at every place a block boundary can fall.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "io/FileHandle.h"
#include "io/LineReader.h"
#include "io/SourceStream.h"

namespace {

struct TReadCase {
    std::string Content;
    std::vector<std::string> Lines;
};

std::string Repeated(std::string_view text, int count) {
    std::string repeated;
    for (int copy = 0; copy < count; ++copy) repeated += text;
    return repeated;
}

const std::vector<TReadCase> kReadCases = {
    {"", {}},
    {"a\nb\n", {"a", "b"}},
    {"a\nb", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\r\nb", {"a", "b"}},
    {"a\rb\n", {"ab"}},
    {"a\r\r\nb", {"a", "b"}},
    {"a\r", {"a"}},
    {"\r\r\r", {""}},
    {"\n\n", {"", ""}},
    {"\r\n\r\n", {"", ""}},
    {"ORIGIN      \r\n        1 acgt\r\n//\r\n", {"ORIGIN      ", "        1 acgt", "//"}},
    {std::string("a\0b\n\xFF\n", 6), {std::string("a\0b", 3), "\xFF"}},
    // CR LF lines, then lines with CRs inside them, then CR LF again.
    {"ab\r\ncd\r\nef\n\rgh\r\ni\rj\r\r\n\r\nkl\r\n", {"ab", "cd", "ef", "gh", "ij", "", "kl"}},
    {"x\r\r\r\ry\n" + std::string(40, '\r') + "\nz\r\n", {"xy", "", "z"}},
    // More CR LF lines than one delivery of whole lines takes.
    {Repeated("x\r\n", 3000), std::vector<std::string>(3000, "x")},
    {Repeated("\r\n", 2500) + "y",
     [] {
         std::vector<std::string> lines(2500, "");
         lines.push_back("y");
         return lines;
     }()},
};

// The same kinds of content where a lone CR ends a line too, as the files of old Mac tools have it.
const std::vector<TReadCase> kCarriageReturnCases = {
    {"", {}},
    {"a\rb\n", {"a", "b"}},
    {"a\r\r\nb", {"a", "", "b"}},
    {"a\r", {"a"}},
    {"\r\r\r", {"", "", ""}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
    {"LOCUS       U71225\rORIGIN      \r        1 acgt\r//\r",
     {"LOCUS       U71225", "ORIGIN      ", "        1 acgt", "//"}},
    {"ab\r\ncd\r\nef\n\rgh\r\ni\rj\r\r\n\r\nkl\r\n",
     {"ab", "cd", "ef", "", "gh", "i", "j", "", "", "kl"}},
    {Repeated("x\r", 3000), std::vector<std::string>(3000, "x")},
    {Repeated("x\r\n", 3000), std::vector<std::string>(3000, "x")},
    // Lone CRs among whole LF lines.
    {Repeated("ab\rc\n", 700),
     [] {
         std::vector<std::string> lines;
         for (int line = 0; line < 700; ++line) {
             lines.emplace_back("ab");
             lines.emplace_back("c");
         }
         return lines;
     }()},
};

const std::size_t kBlockSizes[] = {1, 2, 3, 5, 64, 65536};

std::string Shown(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes.substr(0, 60)) {
        shown += c == '\r'   ? std::string("\\r")
                 : c == '\n' ? std::string("\\n")
                             : std::string(1, c);
    }
    return shown;
}

// How a test reads: pieces only, or as the run does, whole lines wherever the reader has them.
enum TReading { rdPieces, rdAsTheRun };

// Splits the runs of whole lines into lines, checking on the way that they keep their contract.
void TakeRuns(std::span<const std::string_view> runs, std::vector<std::string>& lines) {
    EXPECT_FALSE(runs.empty());
    const char* previousEnd = nullptr;
    for (const std::string_view run : runs) {
        EXPECT_TRUE(run.ends_with('\n')) << Shown(run);
        EXPECT_EQ(run.find('\r'), std::string_view::npos) << Shown(run);
        if (previousEnd != nullptr) {
            EXPECT_LE(previousEnd, run.data()) << "runs out of order";
            const std::string_view between(
                previousEnd,
                previousEnd <= run.data() ? static_cast<std::size_t>(run.data() - previousEnd) : 0);
            EXPECT_EQ(between.find_first_not_of('\n'), std::string_view::npos)
                << "between runs: " << Shown(between);
        }
        previousEnd = run.data() + run.size();
        for (std::string_view rest = run; !rest.empty();) {
            const std::size_t lineFeed = rest.find('\n');
            lines.emplace_back(rest.substr(0, lineFeed));
            rest.remove_prefix(lineFeed + 1);
        }
    }
}

class LineReaderTest : public TempFolder {
  protected:
    // Reads the whole file with the given block size, joining pieces back into lines.
    std::vector<std::string> Lines(std::string_view content, std::size_t blockSize,
                                   TReading reading = rdPieces, TLineEnds lineEnds = leLineFeed) {
        const TFileHandle file(::open(Write("source", content).c_str(), O_RDONLY));
        TSourceStream stream(file, blockSize, nullptr);
        TLineReader reader(stream, blockSize, lineEnds);
        std::vector<std::string> lines;
        std::string line;
        TLinePiece piece;
        std::span<const std::string_view> runs;
        while (true) {
            if (reading == rdAsTheRun && reader.NextLines(runs)) {
                EXPECT_EQ(line, "") << "whole lines in the middle of a line";
                TakeRuns(runs, lines);
                continue;
            }
            if (!reader.Next(piece)) break;
            EXPECT_LE(piece.Bytes.size(), blockSize);
            EXPECT_EQ(piece.Bytes.find_first_of("\r\n"), std::string_view::npos);
            line.append(piece.Bytes);
            if (piece.EndsLine) lines.push_back(std::exchange(line, {}));
        }
        EXPECT_EQ(line, "") << "a piece was left without its line end";
        EXPECT_FALSE(reader.NextLines(runs)) << "the reader must stay at the end";
        EXPECT_FALSE(reader.Next(piece)) << "the reader must stay at the end";
        return lines;
    }
};

// In pieces, and in whole lines where the run takes them, at every block edge.
TEST_F(LineReaderTest, FollowsTheReadingConventionForEveryBlockSize) {
    for (const TReading reading : {rdPieces, rdAsTheRun}) {
        for (const std::size_t blockSize : kBlockSizes) {
            for (const TReadCase& row : kReadCases) {
                EXPECT_EQ(Lines(row.Content, blockSize, reading), row.Lines)
                    << (reading == rdPieces ? "pieces" : "as the run") << ", block size "
                    << blockSize << ", content '" << Shown(row.Content) << "'";
            }
        }
    }
}

TEST_F(LineReaderTest, ALoneCarriageReturnEndsALineWhereAskedFor) {
    for (const TReading reading : {rdPieces, rdAsTheRun}) {
        for (const std::size_t blockSize : kBlockSizes) {
            for (const TReadCase& row : kCarriageReturnCases) {
                EXPECT_EQ(Lines(row.Content, blockSize, reading, leCarriageReturnToo), row.Lines)
                    << (reading == rdPieces ? "pieces" : "as the run") << ", block size "
                    << blockSize << ", content '" << Shown(row.Content) << "'";
            }
        }
    }
}

TEST_F(LineReaderTest, DeliversALongLineInPiecesNoLargerThanTheBlock) {
    const std::string longLine(100000, 'x');
    const std::string crlfLine = std::string(3000, 'y') + "\r\n";
    const std::vector<std::string> expected = {longLine, std::string(3000, 'y'), "z"};
    EXPECT_EQ(Lines(longLine + "\n" + crlfLine + "z", 4096), expected);
    EXPECT_EQ(Lines(longLine + "\n" + crlfLine + "z", 7), expected);
    EXPECT_EQ(Lines(longLine + "\n" + crlfLine + "z", 4096, rdAsTheRun), expected);
}

}  // namespace
