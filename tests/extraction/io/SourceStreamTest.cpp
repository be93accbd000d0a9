// Reading a source as stored or, when it is compressed (gzip, xz, bzip2, zstd), decompressed:
// single and multi-member data, from a file and a pipe, at every block size, and data that is cut
// short or damaged, which must end in an error and never in a short success. Each gzip
// decompressor the build has must give the same results.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Compressed.h"
#include "Errors.h"
#include "Gzip.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "io/FileHandle.h"
#include "io/Inflater.h"
#include "io/Inflaters.h"
#include "io/ParallelGzipInflater.h"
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

struct TDecompressor {
    const char* Name;
    TInflaterFactory Make;
};

// Decompresses gzip data by `makeGzip`, the other formats as the program does.
TInflaterFactory GzipBy(std::unique_ptr<TInflater> (*makeGzip)()) {
    return [makeGzip](TCompression compression) {
        return compression == cpGzip ? makeGzip() : MakeInflater(compression);
    };
}

// Chunks of a few KiB, so that the tests' members are cut into many; no minimum size.
constexpr TParallelGzipLayout kSmallChunks{4096, 2048, 256 << 10, 0};

// Each gzip decompressor the build has, and the one of chunks side by side with it.
std::vector<TDecompressor> Decompressors() {
    std::vector<TDecompressor> decompressors = {{"zlib", GzipBy(MakeZlibInflater)}};
#if defined(RAVELIND_HAVE_ISAL)
    decompressors.push_back({"ISA-L", GzipBy(MakeIsalInflater)});
#endif
    decompressors.push_back({"chunks side by side", [](TCompression compression) {
                                 return compression == cpGzip
                                            ? MakeParallelGzipInflater(3, kSmallChunks,
                                                                       MakeZlibInflater())
                                            : MakeInflater(compression);
                             }});
    return decompressors;
}

// What a stream delivers, block by block, into `bytes`; returns at the end of the source and
// throws what the stream throws.
void ReadStream(TSourceStream& stream, std::size_t block, std::string& bytes) {
    std::vector<char> buffer(block);
    for (std::size_t count; (count = stream.Read(buffer.data(), block)) > 0;) {
        bytes.append(buffer.data(), count);
    }
}

// Everything a stream delivers from a pipe that is fed `pieces`, each read by a read of its own.
std::string ReadPiped(const std::vector<std::string>& pieces, const TInflaterFactory& make) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    auto reading = std::make_unique<TFileHandle>(ends[0]);
    std::thread feeder(
        [&, writing = TFileHandle(ends[1])] { FeedInPieces(writing.Descriptor(), pieces); });
    std::string bytes;
    std::exception_ptr error;
    try {
        TSourceStream stream(*reading, 65536, make);
        ReadStream(stream, 65536, bytes);
    } catch (...) {
        error = std::current_exception();
    }
    // A reader gone ends the feeding.
    reading.reset();
    feeder.join();
    if (error) std::rethrow_exception(error);
    return bytes;
}

class SourceStreamTest : public TempFolder {
  protected:
    // Everything the stream delivers from a file holding `stored`.
    std::string ReadAll(const std::string& stored, std::size_t block, bool decompress,
                        bool* decompressed = nullptr) {
        return ReadAllWith(stored, block, decompress ? TInflaterFactory(MakeInflater) : nullptr,
                           decompressed);
    }

    std::string ReadAllWith(const std::string& stored, std::size_t block,
                            const TInflaterFactory& make, bool* decompressed = nullptr) {
        const std::string path = Write("source", stored);
        const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        TSourceStream stream(file, block, make);
        std::string bytes;
        ReadStream(stream, block, bytes);
        if (decompressed != nullptr) *decompressed = stream.Decompressed();
        return bytes;
    }

    // What the stream delivers from a file holding `stored` before it throws
    // EDecompressionError; fails the test when it throws nothing.
    std::string ReadUntilDamage(const std::string& stored, std::size_t block,
                                const TInflaterFactory& make) {
        const std::string path = Write("source", stored);
        const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        TSourceStream stream(file, block, make);
        std::string bytes;
        EXPECT_THROW(ReadStream(stream, block, bytes), EDecompressionError);
        return bytes;
    }
};

// A member whose header carries every optional field.
const TGzipFields kEveryField = {true, std::string("ab\0c", 4), "record.gb", "a comment", true};

// Each optional header field alone, some empty, and all of them together.
struct THeaderCase {
    const char* Name;
    TGzipFields Fields;
};
const THeaderCase kHeaders[] = {
    {"no field", {}},
    {"FTEXT", {.Text = true}},
    {"FEXTRA", {.Extra = std::string("x\0y", 3)}},
    {"an empty FEXTRA", {.Extra = ""}},
    {"FNAME", {.Name = "record.gb"}},
    {"an empty FNAME", {.Name = ""}},
    {"FCOMMENT", {.Comment = "made by a test"}},
    {"FHCRC", {.HeaderCheck = true}},
    {"every field", kEveryField},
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

TEST_F(SourceStreamTest, ZeroBytesAfterTheLastMemberArePadding) {
    const std::string text = SampleText(100000);
    const std::string member = GzipMember(text);
    for (const TDecompressor& decompressor : Decompressors()) {
        for (const std::size_t zeros : {1u, 10u, 70000u}) {
            const std::string padded = member + std::string(zeros, '\0');
            std::string twoPadded = member;
            twoPadded += padded;
            for (const std::size_t block : {1u, 4096u, 65536u}) {
                if (block == 1 && zeros > 10) continue;
                SCOPED_TRACE(std::string(decompressor.Name) + ", " + std::to_string(zeros) +
                             " zero bytes, block " + std::to_string(block));
                EXPECT_EQ(ReadAllWith(padded, block, decompressor.Make), text);
                EXPECT_EQ(ReadAllWith(twoPadded, block, decompressor.Make), text + text);
                // Only at the end: what follows zero bytes makes them damage, a member too.
                EXPECT_EQ(ReadUntilDamage(padded + "x", block, decompressor.Make), text);
                EXPECT_EQ(ReadUntilDamage(padded + member, block, decompressor.Make), text);
            }
        }
    }
}

// Damage is reported to the reader that asks for more than the bytes before it, so that one that
// stops earlier, as a run of the first record does, never meets it.
TEST_F(SourceStreamTest, DamageComesAfterTheBytesBeforeIt) {
    const std::string text = SampleText(100000);
    const std::string member = GzipMember(text);
    const std::string next = SampleText(140000);
    std::string badChecksum = GzipMember("next member\n");
    badChecksum[badChecksum.size() - 8] =
        static_cast<char>(badChecksum[badChecksum.size() - 8] ^ 1);
    // Damage 70,000 bytes into the next member's data: a block's type that deflate reserves.
    std::string badData = GzipMember(next);
    badData[badData.size() / 2] = static_cast<char>(badData[badData.size() / 2] ^ 0x55);
    std::string reservedFlag = GzipMember("next member\n");
    reservedFlag[3] = static_cast<char>(reservedFlag[3] | 0x20);
    const struct {
        const char* Name;
        std::string After;
    } cases[] = {
        {"other bytes", "trailing text"},
        {"a member whose checksum does not match", badChecksum},
        {"a member damaged in the middle", badData},
        {"a member with a reserved flag", reservedFlag},
        {"a member cut short", member.substr(0, 100)},
    };
    for (const TDecompressor& decompressor : Decompressors()) {
        for (const auto& row : cases) {
            for (const std::size_t block : {1u, 4096u, 65536u, 1u << 20}) {
                if (block == 1 && row.After.size() > 1000) continue;
                SCOPED_TRACE(std::string(decompressor.Name) + ", " + row.Name + ", block " +
                             std::to_string(block));
                const std::string delivered =
                    ReadUntilDamage(member + row.After, block, decompressor.Make);
                EXPECT_EQ(delivered.substr(0, text.size()), text);
            }
        }
    }
}

// A pipe delivers what has been written so far; each piece here is one read of the stream.
TEST_F(SourceStreamTest, ReadsAPipeInThePiecesItDelivers) {
    const std::string text = SampleText(5000);
    const std::string plain = GzipMember(text);
    for (const TDecompressor& decompressor : Decompressors()) {
        SCOPED_TRACE(decompressor.Name);
        // The magic number's first byte alone: the second one decides.
        EXPECT_EQ(ReadPiped({plain.substr(0, 1), plain.substr(1)}, decompressor.Make), text);
        EXPECT_EQ(ReadPiped({"\x1f", "\x8a rest"}, decompressor.Make), "\x1f\x8a rest");
        for (const THeaderCase& header : kHeaders) {
            const std::string member = GzipMember(text, header.Fields);
            for (std::size_t split = 1; split <= GzipHeaderLength(member) + 1; ++split) {
                EXPECT_EQ(
                    ReadPiped({member.substr(0, split), member.substr(split)}, decompressor.Make),
                    text)
                    << header.Name << ", split after " << split;
            }
        }
    }
}

// A file is read in blocks: a header that begins a few bytes before a block's end arrives in two.
TEST_F(SourceStreamTest, ReadsHeadersAcrossABlockEdge) {
    constexpr std::size_t kBlock = 65536;
    const std::string text = SampleText(5000);
    const std::string padText = "before\n";
    const std::size_t padFrame = GzipMember(padText, {.Extra = ""}).size();
    for (const TDecompressor& decompressor : Decompressors()) {
        for (const THeaderCase& header : kHeaders) {
            const std::string member = GzipMember(text, header.Fields);
            for (std::size_t before = 1; before < GzipHeaderLength(member); ++before) {
                // The first member fills the block up to `before` bytes short of its end.
                const std::string first =
                    GzipMember(padText, {.Extra = std::string(kBlock - before - padFrame, 'e')});
                ASSERT_EQ(first.size(), kBlock - before);
                EXPECT_EQ(ReadAllWith(first + member, kBlock, decompressor.Make), padText + text)
                    << decompressor.Name << ", " << header.Name << ", beginning " << before
                    << " bytes before the edge";
            }
        }
    }
}

// xz, bzip2 and zstd data as gzip's: told by its magic number, member after member (xz's and
// bzip2's streams, zstd's frames), whatever the blocks.
TEST_F(SourceStreamTest, EveryFormatIsDecompressedMemberAfterMember) {
    const std::string first = SampleText(300000);
    const std::string second = "second member\n";
    for (const TCompression format : kCompressedFormats) {
        const auto member = [&](std::string_view bytes) { return CompressedMember(format, bytes); };
        const struct {
            const char* Name;
            std::string Stored;
            std::string Expected;
        } cases[] = {
            {"one member", member(first), first},
            {"two members", member(first) + member(second), first + second},
            {"an empty member between", member(second) + member("") + member(second),
             second + second},
            {"an empty member alone", member(""), ""},
        };
        for (const auto& row : cases) {
            for (const std::size_t block : {1u, 7u, 4096u, 65536u}) {
                if (block == 1 && row.Stored.size() > 10000) continue;
                SCOPED_TRACE(std::string(FormatName(format)) + ", " + row.Name + ", block " +
                             std::to_string(block));
                const std::string path = Write("source", row.Stored);
                const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                TSourceStream stream(file, block, MakeInflater);
                std::string bytes;
                ReadStream(stream, block, bytes);
                EXPECT_EQ(bytes, row.Expected);
                EXPECT_EQ(stream.Compression(), format);
            }
        }
        SCOPED_TRACE(FormatName(format));
        // From a pipe that delivers the magic number byte by byte.
        const std::string stored = member(second);
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < kLongestMagic; ++at) pieces.push_back(stored.substr(at, 1));
        pieces.push_back(stored.substr(kLongestMagic));
        EXPECT_EQ(ReadPiped(pieces, MakeInflater), second);
    }
    // A zstd frame after a skippable one (magic number, length, bytes libzstd passes over).
    const std::string skippable("\x53\x2a\x4d\x18\x03\x00\x00\x00xyz", 11);
    EXPECT_EQ(ReadAll(skippable + CompressedMember(cpZstd, second), 4096, true), second);
}

// The beginnings of magic numbers, and bytes that come close to them, are text as any other.
TEST_F(SourceStreamTest, MagicNumbersMustBeWhole) {
    for (const std::string& stored :
         {std::string("\xfd"
                      "7zX",
                      4),
          std::string("\xfd"
                      "7zXZ",
                      5),
          std::string("BZh"), std::string("BZh0 rest"), std::string("BZhx"),
          std::string("\x28\xb5\x2f"), std::string("\x28\xb5\x2f\xfe rest"),
          std::string{'\x50', '\x2a', '\x4d'}}) {
        for (const std::size_t block : {1u, 65536u}) {
            bool decompressed = true;
            EXPECT_EQ(ReadAll(stored, block, true, &decompressed), stored) << stored;
            EXPECT_FALSE(decompressed) << stored;
        }
    }
}

// Damage of every kind the formats' checks catch is an error, never a short success; like
// gzip's, it comes after the bytes decompressed before it.
TEST_F(SourceStreamTest, DamageOfEveryFormatIsAnError) {
    const std::string text = SampleText(100000);
    for (const TCompression format : kCompressedFormats) {
        const std::string member = CompressedMember(format, text);
        std::vector<TDamagedMember> cases = DamagedMembersOf(format, text);
        cases.push_back({"the magic number only", member.substr(0, kLongestMagic)});
        cases.push_back({"other bytes after a member", member + "trailing text"});
        cases.push_back({"cut in the second member", member + member.substr(0, member.size() - 1)});
        for (const TDamagedMember& row : cases) {
            for (const std::size_t block : {1u, 4096u, 65536u}) {
                if (block == 1 && row.Stored.size() > 30000) continue;
                SCOPED_TRACE(std::string(FormatName(format)) + ", " + row.Name + ", block " +
                             std::to_string(block));
                EXPECT_THROW(ReadAll(row.Stored, block, true), EDecompressionError);
                if (row.Stored.starts_with(member)) continue;
                EXPECT_EQ(ReadUntilDamage(member + row.Stored, block, MakeInflater)
                              .substr(0, text.size()),
                          text);
            }
        }
    }
}

// After the last member, zero bytes end the data silently and anything after them is damage, as
// for gzip; xz has stream padding of its own, zero bytes in fours, also between streams, and
// anything else is damage there, as `xz -t` has it.
TEST_F(SourceStreamTest, ZeroBytesAfterEachFormat) {
    const std::string text = SampleText(50000);
    const auto zeros = [](std::size_t count) { return std::string(count, '\0'); };
    for (const TCompression format : kCompressedFormats) {
        const std::string member = CompressedMember(format, text);
        const bool xz = format == cpXz;
        const struct {
            std::string Name;
            std::string Stored;
            bool Damaged;
            std::string Expected;
        } cases[] = {
            {"4 zero bytes at the end", member + zeros(4), false, text},
            {"70,000 zero bytes at the end", member + zeros(70000), false, text},
            {"3 zero bytes at the end", member + zeros(3), xz, text},
            {"5 zero bytes at the end", member + zeros(5), xz, text},
            {"zero bytes, then other bytes", member + zeros(8) + "x", true, text},
            {"4 zero bytes between two members",
             std::string(member).append(zeros(4)).append(member), !xz, text + text},
            {"3 zero bytes between two members",
             std::string(member).append(zeros(3)).append(member), true, text + text},
        };
        for (const auto& row : cases) {
            for (const std::size_t block : {1u, 4096u, 65536u}) {
                if (block == 1 && row.Stored.size() > 30000) continue;
                SCOPED_TRACE(std::string(FormatName(format)) + ", " + row.Name + ", block " +
                             std::to_string(block));
                if (row.Damaged) {
                    EXPECT_EQ(
                        ReadUntilDamage(row.Stored, block, MakeInflater).substr(0, text.size()),
                        text);
                } else {
                    EXPECT_EQ(ReadAll(row.Stored, block, true), row.Expected);
                }
            }
        }
    }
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

// Everything `inflater` makes of `pieces`, fed one after the other, and what it holds after the
// last one; fails the test unless the data ends where a member ends.
std::string InflatePieces(TInflater& inflater, const std::vector<std::string_view>& pieces) {
    std::string bytes;
    std::vector<char> buffer(1000);
    std::function<void(std::string_view)> take = [&](std::string_view input) {
        for (;;) {
            const std::size_t before = input.size();
            std::span<char> output(buffer);
            inflater.Inflate(input, output);
            bytes.append(buffer.data(), buffer.size() - output.size());
            // Bytes given back come before the rest of the input.
            if (const std::string_view back = inflater.TakeBack(); !back.empty()) {
                take(back);
                continue;
            }
            if (input.size() == before && output.size() == buffer.size()) return;
        }
    };
    for (const std::string_view piece : pieces) take(piece);
    inflater.InputEnded();
    take({});
    EXPECT_TRUE(inflater.AtMemberEnd());
    return bytes;
}

TEST(Inflaters, ReadEveryHeaderFieldAtEverySplit) {
    const std::string text = "LOCUS       X\nORIGIN\n        1 acgtacgt\n//\n";
    for (const TDecompressor& decompressor : Decompressors()) {
        for (const THeaderCase& row : kHeaders) {
            // Two members, so that the second one's header is split as well.
            const std::string stored = GzipMember(text, row.Fields) + GzipMember(text, row.Fields);
            const std::string_view data = stored;
            for (std::size_t split = 0; split < stored.size(); ++split) {
                const std::unique_ptr<TInflater> inflater = decompressor.Make(cpGzip);
                EXPECT_EQ(InflatePieces(*inflater, {data.substr(0, split), data.substr(split)}),
                          text + text)
                    << decompressor.Name << ", " << row.Name << ", split after " << split;
            }
            std::vector<std::string_view> bytes;
            for (std::size_t offset = 0; offset < stored.size(); ++offset) {
                bytes.push_back(data.substr(offset, 1));
            }
            const std::unique_ptr<TInflater> inflater = decompressor.Make(cpGzip);
            EXPECT_EQ(InflatePieces(*inflater, bytes), text + text)
                << decompressor.Name << ", " << row.Name << ", byte by byte";
        }
    }
}

TEST(Inflaters, RefuseDamagedHeaders) {
    const std::string plain = GzipMember("text\n");
    const std::string checked = GzipMember("text\n", kEveryField);
    const std::size_t headerLength = GzipHeaderLength(checked);
    const auto changed = [](std::string member, std::size_t offset, unsigned char bits) {
        member[offset] = static_cast<char>(member[offset] ^ bits);
        return member;
    };
    const struct {
        const char* Name;
        std::string Stored;
    } cases[] = {
        // Without FHCRC, which would refuse any changed flag by itself.
        {"reserved flag 0x20", changed(plain, 3, 0x20)},
        {"reserved flag 0x40", changed(plain, 3, 0x40)},
        {"reserved flag 0x80", changed(plain, 3, 0x80)},
        {"a method other than deflate", changed(plain, 2, 0x01)},
        {"a header check value that does not match", changed(checked, headerLength - 1, 0x01)},
        {"a comment that does not match the check value", changed(checked, headerLength - 4, 0x01)},
    };
    for (const TDecompressor& decompressor : Decompressors()) {
        for (const auto& row : cases) {
            for (const std::size_t piece : {1u, 65536u}) {
                std::vector<std::string_view> pieces;
                for (std::size_t offset = 0; offset < row.Stored.size(); offset += piece) {
                    pieces.push_back(std::string_view(row.Stored).substr(offset, piece));
                }
                const std::unique_ptr<TInflater> inflater = decompressor.Make(cpGzip);
                EXPECT_THROW(InflatePieces(*inflater, pieces), EDecompressionError)
                    << decompressor.Name << ", " << row.Name << ", pieces of " << piece;
            }
        }
    }
}

// A dynamic block whose distance code lengths (two codes of length 2) leave codes unused: zlib and
// `gzip -t` refuse it, igzip decodes it. The block holds the literal 'a' and its end.
TEST(Inflaters, AnIncompleteDistanceCodeIsDamageForZlibAlone) {
    constexpr char kMember[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03"
        "\x05\xc1\x81\x00\x00\x00\x00\x80\x20\xd6\xfc\x25\x7a\x01";
    std::string stored(kMember, sizeof kMember - 1);
    // The trailer: the CRC-32 of "a", and its length.
    for (const std::uint32_t word : {0xe8b7be43u, 1u}) {
        for (int shift = 0; shift < 32; shift += 8) stored += static_cast<char>(word >> shift);
    }
    const std::unique_ptr<TInflater> zlib = MakeZlibInflater();
    EXPECT_THROW(InflatePieces(*zlib, {stored}), EDecompressionError);
#if defined(RAVELIND_HAVE_ISAL)
    const std::unique_ptr<TInflater> isal = MakeIsalInflater();
    EXPECT_EQ(InflatePieces(*isal, {stored}), "a");
#endif
}

}  // namespace
