// A gzip member decompressed in chunks side by side, cut into chunks of a few KiB so that a small
// member has many: zlib's bytes for every kind of member (chunks whose starts are found, and
// members where none is), real records among them, and the one-thread path's bytes and error
// for damage, a checksum or a length that does not match, and data cut short.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "Gzip.h"
#include "MadeTexts.h"
#include "SampleRecords.h"
#include "TempFolder.h"
#include "io/Deflaters.h"
#include "io/FileHandle.h"
#include "io/Inflaters.h"
#include "io/ParallelGzipInflater.h"
#include "io/SourceStream.h"

namespace {

constexpr TParallelGzipLayout kSmallChunks{4096, 4096, 256 << 10, 0};
// For blocks of zlib's usual length, 5 to 20 KiB of compressed data.
constexpr TParallelGzipLayout kMiddleChunks{64 << 10, 32 << 10, 1 << 20, 0};
// For igzip's blocks, which are longer.
constexpr TParallelGzipLayout kLargeChunks{128 << 10, 128 << 10, 4 << 20, 0};
// Room for only a part of a chunk's output: the rest of it is zlib's.
constexpr TParallelGzipLayout kSmallRoom{16384, 4096, 128 << 10, 0};

// A gzip member by zlib with these settings.
std::string ZlibMember(std::string_view bytes, int level, int strategy, int memoryLevel) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + 15, memoryLevel, strategy) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

class ParallelGzipInflaterTest : public TempFolder {
  protected:
    struct TOutcome {
        std::string Bytes;  // what was delivered, before any error
        bool Damaged = false;
    };

    // What a source stream delivers of `stored` by the decompressor `make` makes for gzip.
    TOutcome Read(const std::string& stored, const TInflaterFactory& make,
                  std::size_t block = 65536) {
        const std::string path = Write("source.gz", stored);
        const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        TSourceStream stream(file, block, make);
        TOutcome outcome;
        std::vector<char> buffer(block);
        try {
            for (std::size_t count; (count = stream.Read(buffer.data(), block)) > 0;) {
                outcome.Bytes.append(buffer.data(), count);
            }
        } catch (const EDecompressionError&) {
            outcome.Damaged = true;
        }
        return outcome;
    }

    static TInflaterFactory Chunked(const TParallelGzipLayout& layout,
                                    TParallelGzipCounts* counts = nullptr) {
        return [layout, counts](TCompression) {
            return MakeParallelGzipInflater(4, layout, MakeZlibInflater(), counts);
        };
    }
    static TInflaterFactory OneThread() {
        return [](TCompression) { return MakeZlibInflater(); };
    }

    // Compressed by the program's own gzip compressor, blocks side by side.
    std::string DeflaterMember(std::string_view bytes, TBlockCompressorFactory make) {
        const std::string path = PathOf("made.gz");
        {
            const TFileHandle target(
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            const std::unique_ptr<TDeflater> deflater = MakeGzipDeflater(make, 2);
            deflater->Write(bytes, target);
            deflater->Finish(target);
        }
        return TempFolder::Read(path);
    }
};

TEST_F(ParallelGzipInflaterTest, GivesZlibsBytesForEveryKindOfMember) {
    const std::string text = RecordLikeText(1 << 20, 1);
    const std::string mixed = RecordLikeText(200000, 2) + RandomBytes(100000, 3) + text;
    const struct {
        const char* Name;
        std::string Stored;
        // Chunks joined from their own decodes, at least, with chunks of `Joining`'s length;
        // blocks longer than a chunk leave most chunks without a start of their own.
        std::size_t Joined;
        const TParallelGzipLayout* Joining;
    } cases[] = {
        {"level 6", ZlibMember(text, 6, Z_DEFAULT_STRATEGY, 8), 3, &kMiddleChunks},
        {"level 6, short blocks", ZlibMember(text, 6, Z_DEFAULT_STRATEGY, 2), 8, &kSmallChunks},
        {"level 1, short blocks", ZlibMember(text, 1, Z_DEFAULT_STRATEGY, 1), 8, &kSmallChunks},
        {"level 9", ZlibMember(text, 9, Z_DEFAULT_STRATEGY, 8), 3, &kMiddleChunks},
        {"Huffman codes alone", ZlibMember(text, 6, Z_HUFFMAN_ONLY, 2), 8, &kSmallChunks},
        {"runs", ZlibMember(text, 6, Z_RLE, 2), 8, &kSmallChunks},
        {"stored blocks among others", ZlibMember(mixed, 6, Z_DEFAULT_STRATEGY, 2), 8,
         &kSmallChunks},
        // No dynamic block: no chunk's start is found, zlib decodes all after the first.
        {"fixed codes", ZlibMember(text, 6, Z_FIXED, 2), 0, &kSmallChunks},
        {"stored", ZlibMember(text, 0, Z_DEFAULT_STRATEGY, 8), 0, &kSmallChunks},
        {"blocks side by side by zlib", DeflaterMember(text, MakeZlibBlockCompressor), 3,
         &kMiddleChunks},
#if defined(RAVELIND_HAVE_ISAL)
        {"blocks side by side by igzip",
         DeflaterMember(RecordLikeText(4 << 20, 10), MakeIsalBlockCompressor), 3, &kLargeChunks},
#endif
    };
    for (const auto& row : cases) {
        const std::string expected = Gunzipped(row.Stored);
        for (const TParallelGzipLayout* layout :
             {&kSmallChunks, &kMiddleChunks, &kLargeChunks, &kSmallRoom}) {
            TParallelGzipCounts counts;
            const TOutcome outcome = Read(row.Stored, Chunked(*layout, &counts));
            EXPECT_FALSE(outcome.Damaged) << row.Name;
            EXPECT_TRUE(outcome.Bytes == expected) << row.Name << ", chunks of " << layout->Chunk;
            if (row.Joined == 0) {
                EXPECT_LE(counts.Joined, 1u) << row.Name << ", chunks of " << layout->Chunk;
                EXPECT_GT(counts.ZlibBlocks, 0u) << row.Name;
            } else if (layout == row.Joining) {
                EXPECT_GT(counts.Joined, row.Joined) << row.Name << ", chunks of " << layout->Chunk;
            }
        }
    }
}

// References across the chunks' edges: the markers of a chunk are resolved by the 32 KiB of the
// chunks before it.
TEST_F(ParallelGzipInflaterTest, ResolvesReferencesIntoTheChunkBefore) {
    const std::string text = RecordLikeText(1 << 20, 4);
    const std::string stored = ZlibMember(text, 6, Z_DEFAULT_STRATEGY, 2);
    TParallelGzipCounts counts;
    EXPECT_TRUE(Read(stored, Chunked(kSmallChunks, &counts)).Bytes == text);
    EXPECT_GT(counts.WithMarkers, 8u);
}

TEST_F(ParallelGzipInflaterTest, GivesZlibsBytesForRealRecords) {
    const TRecordsFolder records = FindRecords(RAVELIND_RECORDS_DIR, RAVELIND_RECORDS_NAMED);
    if (!records.SkipReason().empty()) GTEST_SKIP() << records.SkipReason();
    std::string all;
    for (const std::string& name : SampleRecordNames(records.Path)) {
        std::ifstream file(records.Path / name, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(all.size(), 1u << 20);
    for (const int level : {1, 6, 9}) {
        const std::string stored = ZlibMember(all, level, Z_DEFAULT_STRATEGY, 8);
        TParallelGzipCounts counts;
        EXPECT_TRUE(Read(stored, Chunked(kMiddleChunks, &counts)).Bytes == all) << level;
        EXPECT_GT(counts.Joined, 8u) << level;
    }
}

// A member of many chunks, then a second member and zero bytes of padding; or bytes that are no
// member after it.
TEST_F(ParallelGzipInflaterTest, WhatFollowsTheMemberIsReadAsBefore) {
    const std::string text = RecordLikeText(300000, 5);
    const std::string first = ZlibMember(text, 6, Z_DEFAULT_STRATEGY, 8);
    const std::string second = GzipMember("LOCUS       X\n//\n");
    const std::string both = text + Gunzipped(second);
    EXPECT_TRUE(Read(first + second, Chunked(kSmallChunks)).Bytes == both);
    EXPECT_TRUE(Read(first + second + std::string(5000, '\0'), Chunked(kSmallChunks)).Bytes ==
                both);
    EXPECT_TRUE(Read(first + std::string(3, '\0'), Chunked(kSmallChunks)).Bytes == text);
    const TOutcome garbage = Read(first + "garbage", Chunked(kSmallChunks));
    EXPECT_TRUE(garbage.Damaged);
    EXPECT_TRUE(garbage.Bytes == text);
}

// Damage: the same bytes before the error, and the same error, as on one thread, wherever it is.
TEST_F(ParallelGzipInflaterTest, DamageEndsAsOnOneThread) {
    const std::string text = RecordLikeText(400000, 6);
    const std::string stored = ZlibMember(text, 6, Z_DEFAULT_STRATEGY, 8);
    std::vector<std::pair<std::string, std::string>> damaged;
    std::mt19937 random(7);
    for (int flip = 0; flip < 40; ++flip) {
        std::string copy = stored;
        const std::size_t at = 10 + random() % (stored.size() - 18);
        copy[at] = static_cast<char>(copy[at] ^ (1 << (random() % 8)));
        damaged.emplace_back("a bit flipped at byte " + std::to_string(at), copy);
    }
    for (const std::size_t at :
         {stored.size() - 8, stored.size() - 5, stored.size() - 4, stored.size() - 1}) {
        std::string copy = stored;
        copy[at] = static_cast<char>(copy[at] ^ 1);
        damaged.emplace_back(at < stored.size() - 4 ? "a checksum that does not match"
                                                    : "a length that does not match",
                             copy);
    }
    for (const std::size_t length :
         {std::size_t{20}, stored.size() / 3, stored.size() - 9, stored.size() - 3}) {
        damaged.emplace_back("cut after " + std::to_string(length), stored.substr(0, length));
    }
    for (const auto& [name, copy] : damaged) {
        const TOutcome one = Read(copy, OneThread());
        ASSERT_TRUE(one.Damaged) << name;
        for (const TParallelGzipLayout& layout : {kSmallChunks, kSmallRoom}) {
            const TOutcome chunked = Read(copy, Chunked(layout));
            EXPECT_TRUE(chunked.Damaged) << name;
            EXPECT_EQ(chunked.Bytes.size(), one.Bytes.size()) << name;
            EXPECT_TRUE(chunked.Bytes == one.Bytes) << name;
        }
    }
}

// The program's own choice for a file past the least size: its chunks of 512 KiB, its threads.
TEST_F(ParallelGzipInflaterTest, TheProgramsChoiceGivesZlibsBytesForALargeFile) {
    const std::string text = RecordLikeText(std::size_t{56} << 20, 11);
    const std::string stored = ZlibMember(text, 1, Z_DEFAULT_STRATEGY, 8);
    ASSERT_GE(stored.size(), kParallelGzipLayout.Least);
    const TOutcome outcome = Read(stored, MakeInflater);
    EXPECT_FALSE(outcome.Damaged);
    EXPECT_TRUE(outcome.Bytes == text);
}

// A file below the least size goes to the one-thread decompressor whole; one of that size is cut
// into chunks.
TEST_F(ParallelGzipInflaterTest, FilesBelowTheLeastSizeGoToOneThread) {
    const std::string text = RecordLikeText(200000, 8);
    const std::string stored = ZlibMember(text, 6, Z_DEFAULT_STRATEGY, 2);
    for (const std::size_t least : {stored.size() + 1, stored.size()}) {
        TParallelGzipCounts counts;
        const TParallelGzipLayout layout{4096, 4096, 256 << 10, least};
        EXPECT_TRUE(Read(stored, Chunked(layout, &counts)).Bytes == text);
        if (least > stored.size()) {
            EXPECT_EQ(counts.Joined + counts.ZlibBlocks, 0u);
        } else {
            EXPECT_GT(counts.Joined, 8u);
        }
    }
}

}  // namespace
