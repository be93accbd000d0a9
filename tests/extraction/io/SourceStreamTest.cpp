// Reading a source as stored or, when it is gzip data, decompressed: single and multi-member
// data, from a file and a pipe, at every block size, and data that is cut short or damaged,
// which must end in an error and never in a short success. Each decompressor the build has
// must give the same results.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "Gzip.h"
#include "TempFolder.h"
#include "io/FileHandle.h"
#include "io/Inflater.h"
#include "io/Inflaters.h"
#include "io/SourceStream.h"

namespace {

// Text with enough variety to make several deflate blocks of a member.
std::string SampleText(std::size_t size) {
    std::string text;
    for (std::size_t line = 0; text.size() < size; ++line) {
        text += std::to_string(line * 7919 % 100003) + " acgt" + std::string(line % 13, 'n') + "\n";
    }
    text.resize(size);
    return text;
}

class SourceStreamTest : public TempFolder {
  protected:
    // Everything the stream delivers from a file holding `stored`.
    std::string ReadAll(const std::string& stored, std::size_t block, bool decompress,
                        bool* decompressed = nullptr) {
        const std::string path = Write("source", stored);
        const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        TSourceStream stream(file, block, decompress ? TInflaterFactory(MakeInflater) : nullptr);
        std::string bytes;
        std::vector<char> buffer(block);
        for (std::size_t count; (count = stream.Read(buffer.data(), block)) > 0;) {
            bytes.append(buffer.data(), count);
        }
        if (decompressed != nullptr) *decompressed = stream.Decompressed();
        return bytes;
    }
};

TEST_F(SourceStreamTest, DecompressesSingleAndMultiMemberData) {
    const std::string first = SampleText(300000);
    const std::string second = "second member\n";
    const struct {
        const char* Name;
        std::string Stored;
        std::string Expected;
    } cases[] = {
        {"one member", GzipMember(first), first},
        {"two members", GzipMember(first) + GzipMember(second), first + second},
        {"an empty member between", GzipMember(second) + GzipMember("") + GzipMember(second),
         second + second},
        {"an empty member alone", GzipMember(""), ""},
    };
    for (const auto& row : cases) {
        for (const std::size_t block : {1u, 2u, 7u, 4096u, 65536u}) {
            bool decompressed = false;
            EXPECT_EQ(ReadAll(row.Stored, block, true, &decompressed), row.Expected)
                << row.Name << ", block " << block;
            EXPECT_TRUE(decompressed) << row.Name;
        }
    }
}

TEST_F(SourceStreamTest, OtherBytesAreReadAsStored) {
    const std::string gzip = GzipMember("text\n");
    const struct {
        const char* Name;
        std::string Stored;
        bool Decompress;
    } cases[] = {
        {"plain text", "LOCUS       X\n", true},
        {"one byte", "\x1f", true},
        {"nothing", "", true},
        {"the magic number's first byte only", "\x1f\x8a rest", true},
        // The window reads bytes as they are.
        {"gzip data, not to be decompressed", gzip, false},
    };
    for (const auto& row : cases) {
        for (const std::size_t block : {1u, 3u, 65536u}) {
            bool decompressed = true;
            EXPECT_EQ(ReadAll(row.Stored, block, row.Decompress, &decompressed), row.Stored)
                << row.Name << ", block " << block;
            EXPECT_FALSE(decompressed) << row.Name;
        }
    }
}

TEST_F(SourceStreamTest, DamagedDataIsAnError) {
    const std::string text = SampleText(100000);
    const std::string member = GzipMember(text);
    std::string flippedData = member;
    flippedData[member.size() / 2] = static_cast<char>(flippedData[member.size() / 2] ^ 0x55);
    std::string flippedChecksum = member;
    flippedChecksum[member.size() - 6] = static_cast<char>(flippedChecksum[member.size() - 6] ^ 1);
    std::string flippedLength = member;
    flippedLength[member.size() - 2] = static_cast<char>(flippedLength[member.size() - 2] ^ 1);
    const struct {
        const char* Name;
        std::string Stored;
    } cases[] = {
        {"cut in the data", member.substr(0, member.size() / 2)},
        {"cut in the trailer", member.substr(0, member.size() - 3)},
        {"cut in the header", member.substr(0, 5)},
        {"magic number only", member.substr(0, 2)},
        {"cut in the second member", member + member.substr(0, member.size() - 1)},
        {"data changed", flippedData},
        {"checksum changed", flippedChecksum},
        {"length changed", flippedLength},
        {"other bytes after a member", member + "trailing text"},
    };
    for (const auto& row : cases) {
        for (const std::size_t block : {1u, 4096u, 65536u}) {
            EXPECT_THROW(ReadAll(row.Stored, block, true), EDecompressionError)
                << row.Name << ", block " << block;
        }
    }
}

TEST_F(SourceStreamTest, ReadsAPipeThatDeliversByteByByte) {
    const std::string text = SampleText(5000);
    const std::string stored = GzipMember(text);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const TFileHandle reading(ends[0]);
    std::thread writer([&, descriptor = ends[1]] {
        for (const char c : stored) {
            if (::write(descriptor, &c, 1) != 1) break;
        }
        ::close(descriptor);
    });
    TSourceStream stream(reading, 65536, MakeInflater);
    std::string bytes;
    std::vector<char> buffer(65536);
    for (std::size_t count; (count = stream.Read(buffer.data(), buffer.size())) > 0;) {
        bytes.append(buffer.data(), count);
    }
    writer.join();
    EXPECT_EQ(bytes, text);
}

TEST_F(SourceStreamTest, ProgressCountsTheBytesAsStored) {
    const std::string stored = GzipMember(SampleText(200000));
    const std::string path = Write("source.gz", stored);
    const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::uint64_t last = 0;
    TSourceStream stream(file, 4096, MakeInflater, [&](std::uint64_t bytes) {
        EXPECT_GE(bytes, last);
        last = bytes;
    });
    std::vector<char> buffer(4096);
    while (stream.Read(buffer.data(), buffer.size()) > 0) {
    }
    EXPECT_EQ(last, stored.size());
}

// Both decompressors, fed the same data in the same pieces, give the same bytes and errors.
TEST(Inflaters, AgreeWithEachOther) {
    std::vector<std::function<std::unique_ptr<TInflater>()>> makers = {MakeZlibInflater};
#if defined(RAVELIND_HAVE_ISAL)
    makers.emplace_back(MakeIsalInflater);
#endif
    const std::string text = SampleText(70000);
    const std::string stored = GzipMember(text) + GzipMember("x");
    for (const auto& make : makers) {
        for (const std::size_t piece : {1u, 13u, 65536u}) {
            const std::unique_ptr<TInflater> inflater = make();
            std::string bytes;
            std::vector<char> buffer(1000);
            for (std::size_t offset = 0; offset < stored.size(); offset += piece) {
                std::string_view input = std::string_view(stored).substr(offset, piece);
                while (!input.empty()) {
                    std::span<char> output(buffer);
                    inflater->Inflate(input, output);
                    bytes.append(buffer.data(), buffer.size() - output.size());
                }
            }
            // What the last input left in the decompressor comes out without more input.
            for (;;) {
                std::string_view none;
                std::span<char> output(buffer);
                inflater->Inflate(none, output);
                if (output.size() == buffer.size()) break;
                bytes.append(buffer.data(), buffer.size() - output.size());
            }
            EXPECT_EQ(bytes, text + "x") << "pieces of " << piece;
            EXPECT_TRUE(inflater->AtMemberEnd());
            // A header, then a block of the type that deflate reserves.
            constexpr char kDamaged[] = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff";
            std::string_view damaged(kDamaged, sizeof kDamaged - 1);
            std::span<char> output(buffer);
            EXPECT_THROW(inflater->Inflate(damaged, output), EDecompressionError);
        }
    }
}

}  // namespace
