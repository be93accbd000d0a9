// The reading convention: where lines end, which bytes are dropped, and pieces of long lines.
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "FileHandle.h"
#include "LineReader.h"
#include "SourceStream.h"
#include "TempFolder.h"

namespace {

class LineReaderTest : public TempFolder {
  protected:
    // Reads the whole file with the given block size, joining pieces back into lines.
    std::vector<std::string> Lines(std::string_view content, std::size_t blockSize) {
        const TFileHandle file(::open(Write("source", content).c_str(), O_RDONLY));
        TSourceStream stream(file, blockSize, false);
        TLineReader reader(stream, blockSize);
        std::vector<std::string> lines;
        std::string line;
        TLinePiece piece;
        while (reader.Next(piece)) {
            EXPECT_LE(piece.Bytes.size(), blockSize);
            EXPECT_EQ(piece.Bytes.find_first_of("\r\n"), std::string_view::npos);
            line.append(piece.Bytes);
            if (piece.EndsLine) lines.push_back(std::exchange(line, {}));
        }
        EXPECT_EQ(line, "") << "a piece was left without its line end";
        EXPECT_FALSE(reader.Next(piece)) << "the reader must stay at the end";
        return lines;
    }
};

TEST_F(LineReaderTest, FollowsTheReadingConventionForEveryBlockSize) {
    const struct {
        std::string Content;
        std::vector<std::string> Lines;
    } cases[] = {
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
    };
    for (const std::size_t blockSize : {1u, 2u, 3u, 5u, 64u, 65536u}) {
        for (const auto& row : cases) {
            EXPECT_EQ(Lines(row.Content, blockSize), row.Lines)
                << "block size " << blockSize << ", content '" << row.Content << "'";
        }
    }
}

TEST_F(LineReaderTest, DeliversALongLineInPiecesNoLargerThanTheBlock) {
    const std::string longLine(100000, 'x');
    const std::string crlfLine = std::string(3000, 'y') + "\r\n";
    const std::vector<std::string> expected = {longLine, std::string(3000, 'y'), "z"};
    EXPECT_EQ(Lines(longLine + "\n" + crlfLine + "z", 4096), expected);
    EXPECT_EQ(Lines(longLine + "\n" + crlfLine + "z", 7), expected);
}

}  // namespace
