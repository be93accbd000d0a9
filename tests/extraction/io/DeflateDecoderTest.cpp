// The deflate decoder of chunks and its block finder, held to zlib: every kind of block decoded
// from the stream's start, each dynamic block found from the bits before it and nowhere else,
// and a decode from the middle of a stream whose markers, resolved by the real window, give
// zlib's bytes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include "MadeTexts.h"
#include "io/DeflateBlockFinder.h"
#include "io/DeflateDecoder.h"

namespace {

struct TDeflateCase {
    const char* Name;
    int Level;
    int Strategy;
    int MemoryLevel;  // small: short blocks, many of them
};

const TDeflateCase kDeflateCases[] = {
    {"level 6", 6, Z_DEFAULT_STRATEGY, 8},
    {"level 1, short blocks", 1, Z_DEFAULT_STRATEGY, 1},
    {"level 9, short blocks", 9, Z_DEFAULT_STRATEGY, 2},
    {"fixed codes", 6, Z_FIXED, 2},
    {"Huffman codes alone", 6, Z_HUFFMAN_ONLY, 2},
    {"runs", 6, Z_RLE, 2},
    {"stored", 0, Z_DEFAULT_STRATEGY, 8},
};

// Raw deflate data of `bytes`.
std::string RawDeflate(std::string_view bytes, const TDeflateCase& how) {
    z_stream stream{};
    if (deflateInit2(&stream, how.Level, Z_DEFLATED, -15, how.MemoryLevel, how.Strategy) != Z_OK) {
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

struct TBoundary {
    std::uint64_t Bit;   // where a block begins
    std::size_t Output;  // the bytes decoded before it
    unsigned Type;       // its BTYPE
    bool Final;
};

// Where zlib sees each block begin.
std::vector<TBoundary> Boundaries(const std::string& raw) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("inflateInit2");
    std::vector<TBoundary> boundaries;
    std::string out(1 << 16, '\0');
    const auto bitAt = [&](std::uint64_t bit) {
        return (static_cast<unsigned>(static_cast<unsigned char>(raw[bit / 8])) >> (bit % 8)) & 1u;
    };
    const auto record = [&](std::uint64_t bit) {
        boundaries.push_back(
            {bit, stream.total_out, bitAt(bit + 1) | (bitAt(bit + 2) << 1), bitAt(bit) != 0});
    };
    record(0);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream, Z_BLOCK);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) throw std::runtime_error("inflate");
        // At a boundary, unless the block that ended was the final one.
        if ((stream.data_type & 128) != 0 && (stream.data_type & 64) == 0) {
            record(std::uint64_t{stream.total_in} * 8 - (stream.data_type & 7));
        }
    }
    inflateEnd(&stream);
    return boundaries;
}

// The decoder's input: the data with its padding.
std::vector<unsigned char> Padded(const std::string& raw) {
    std::vector<unsigned char> input(raw.begin(), raw.end());
    input.resize(raw.size() + TDeflateDecoder::kInputPadding);
    return input;
}

std::string AsString(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(DeflateDecoder, DecodesEveryKindOfBlockFromTheStart) {
    for (const TDeflateCase& how : kDeflateCases) {
        for (const std::string& text : {RecordLikeText(300000, 1), RandomBytes(70000, 2)}) {
            const std::string raw = RawDeflate(text, how);
            const std::vector<unsigned char> input = Padded(raw);
            const std::span<const unsigned char> data(input.data(), raw.size());
            TDeflateDecoder decoder;
            TDecodedChunk chunk(1 << 20);
            const std::string_view none;
            decoder.Decode(data, 0, UINT64_MAX, &none, chunk);
            EXPECT_EQ(chunk.Stop(), dsFinal) << how.Name;
            EXPECT_TRUE(chunk.Symbols().empty()) << how.Name;
            EXPECT_EQ(AsString(chunk.Bytes()), text) << how.Name;
            EXPECT_LE(chunk.EndBit(), raw.size() * 8) << how.Name;
            EXPECT_GT(chunk.EndBit() + 8, raw.size() * 8) << how.Name;
        }
    }
}

TEST(DeflateDecoder, StopsAtTheFirstBoundaryAtOrAfterItsEnd) {
    const std::string text = RecordLikeText(400000, 3);
    const std::string raw = RawDeflate(text, kDeflateCases[1]);
    const std::vector<TBoundary> boundaries = Boundaries(raw);
    ASSERT_GT(boundaries.size(), 20u);
    const std::vector<unsigned char> input = Padded(raw);
    const std::span<const unsigned char> data(input.data(), raw.size());
    TDeflateDecoder decoder;
    TDecodedChunk chunk(1 << 20);
    const std::string_view none;
    const TBoundary& middle = boundaries[boundaries.size() / 2];
    decoder.Decode(data, 0, middle.Bit - 1, &none, chunk);
    EXPECT_EQ(chunk.Stop(), dsBoundary);
    EXPECT_EQ(chunk.EndBit(), middle.Bit);
    EXPECT_EQ(AsString(chunk.Bytes()), text.substr(0, middle.Output));
    // No room for the next block: it stops before it, at a boundary.
    TDecodedChunk small(4 * TDecodedChunk::kWindow);
    decoder.Decode(data, 0, UINT64_MAX, &none, small);
    EXPECT_EQ(small.Stop(), dsFull);
    EXPECT_EQ(AsString(small.Bytes()), text.substr(0, small.Bytes().size()));
    EXPECT_TRUE(std::any_of(boundaries.begin(), boundaries.end(),
                            [&](const TBoundary& at) { return at.Bit == small.EndBit(); }));
    // Cut short: it stops at the last block that is whole.
    decoder.Decode(data.first(raw.size() / 2), 0, UINT64_MAX, &none, chunk);
    EXPECT_EQ(chunk.Stop(), dsEnded);
    EXPECT_LE(chunk.EndBit(), raw.size() * 4);
    EXPECT_EQ(AsString(chunk.Bytes()), text.substr(0, chunk.Bytes().size()));
}

// From a block in the middle, with the window unknown: references into it come out as markers,
// which the real window resolves into zlib's bytes, as 16-bit symbols first and as bytes once
// 32 KiB without a marker have passed.
TEST(DeflateDecoder, MarkersResolvedByTheWindowGiveTheBytes) {
    for (const TDeflateCase& how : {kDeflateCases[0], kDeflateCases[1], kDeflateCases[2]}) {
        // Bytes without repeats in the middle, after which no reference reaches a marker.
        const std::string text =
            RecordLikeText(300000, 4) + RandomBytes(40000, 8) + RecordLikeText(300000, 9);
        const std::string raw = RawDeflate(text, how);
        const std::vector<TBoundary> boundaries = Boundaries(raw);
        const std::vector<unsigned char> input = Padded(raw);
        const std::span<const unsigned char> data(input.data(), raw.size());
        TDeflateDecoder decoder;
        TDecodedChunk chunk(4 << 20);
        std::size_t withMarkers = 0;
        std::size_t asBytes = 0;
        // Some 20 starts spread over the stream.
        for (std::size_t index = 0; index < boundaries.size();
             index += boundaries.size() / 20 + 1) {
            const TBoundary& start = boundaries[index];
            if (start.Output < TDecodedChunk::kWindow) continue;
            decoder.Decode(data, start.Bit, UINT64_MAX, nullptr, chunk);
            ASSERT_EQ(chunk.Stop(), dsFinal) << how.Name << " from bit " << start.Bit;
            const std::span<const std::uint16_t> symbols = chunk.Symbols();
            if (std::any_of(symbols.begin(), symbols.end(), [](std::uint16_t symbol) {
                    return symbol >= TDecodedChunk::kMarker;
                })) {
                ++withMarkers;
            }
            if (chunk.AsBytes()) ++asBytes;
            const std::string window =
                text.substr(start.Output - TDecodedChunk::kWindow, TDecodedChunk::kWindow);
            const std::string bytes = AsString(chunk.Bytes());
            const std::string resolved =
                AsString(chunk.Resolve(reinterpret_cast<const unsigned char*>(window.data())));
            EXPECT_EQ(resolved + bytes, text.substr(start.Output))
                << how.Name << " from bit " << start.Bit;
        }
        EXPECT_GT(withMarkers, 0u) << how.Name;
        EXPECT_GT(asBytes, 0u) << how.Name;
    }
}

TEST(DeflateBlockFinder, FindsEachDynamicBlockFromTheBitsBeforeIt) {
    for (const TDeflateCase& how : {kDeflateCases[0], kDeflateCases[1], kDeflateCases[2]}) {
        const std::string text = RecordLikeText(500000, 5);
        const std::string raw = RawDeflate(text, how);
        const std::vector<TBoundary> boundaries = Boundaries(raw);
        const std::vector<unsigned char> input = Padded(raw);
        const std::span<const unsigned char> data(input.data(), raw.size());
        TDeflateBlockFinder finder;
        std::size_t found = 0;
        for (std::size_t index = 1; index < boundaries.size(); ++index) {
            const TBoundary& block = boundaries[index];
            if (block.Type != 2 || block.Final) continue;
            // From just after the block before it.
            const std::optional<std::uint64_t> bit =
                finder.Find(data, boundaries[index - 1].Bit + 1, raw.size() * 8);
            ASSERT_TRUE(bit.has_value()) << how.Name << ", block " << index;
            EXPECT_EQ(*bit, block.Bit) << how.Name << ", block " << index;
            // For the first two: from each of the 64 bits up to it (the search takes its bits in
            // words of 48 from a byte), and with the end just after it or at it.
            for (std::uint64_t before = 0; found < 2 && before < 64; ++before) {
                const std::uint64_t from = block.Bit - before;
                if (from <= boundaries[index - 1].Bit) break;
                EXPECT_EQ(finder.Find(data, from, block.Bit + 1), block.Bit)
                    << how.Name << ", block " << index << ", from " << before << " before";
            }
            EXPECT_FALSE(finder.Find(data, boundaries[index - 1].Bit + 1, block.Bit).has_value())
                << how.Name << ", block " << index;
            ++found;
        }
        EXPECT_GE(found, 3u) << how.Name;
    }
}

// Streams without a dynamic block, and bits that are no deflate data: nothing is found.
TEST(DeflateBlockFinder, FindsNothingWhereNoDynamicBlockBegins) {
    TDeflateBlockFinder finder;
    for (const TDeflateCase& how : {kDeflateCases[3], kDeflateCases[6]}) {
        const std::string raw = RawDeflate(RecordLikeText(200000, 6), how);
        const std::vector<unsigned char> input = Padded(raw);
        EXPECT_FALSE(finder.Find({input.data(), raw.size()}, 1, raw.size() * 8).has_value())
            << how.Name;
    }
    const std::string noise = RandomBytes(256 << 10, 7);
    const std::vector<unsigned char> input = Padded(noise);
    EXPECT_FALSE(finder.Find({input.data(), noise.size()}, 0, noise.size() * 8).has_value());
}

}  // namespace
