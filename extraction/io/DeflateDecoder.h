// Raw deflate data decoded from any block on, whether the 32 KiB of output before that block are
// known or not, for a gzip member decompressed in chunks side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "io/DeflateTables.h"

// Where a decode stopped. Its output and end always lie at a block boundary: a block that could
// not be decoded whole is not part of it.
enum TDecodeStop {
    dsBoundary,  // at the first block boundary at or after the bit it was to stop at
    dsFinal,     // after the stream's final block
    dsFull,      // the next block did not fit into the output room
    dsEnded,     // the next block runs past the input
    dsDamaged,   // the next block is not sound deflate data (or is one this decoder leaves to zlib)
};

// What one decode made. Output whose 32 KiB window is unknown is kept as 16-bit symbols, a byte
// or a marker (kMarker + the index of a byte of that window), until 32 KiB of output in a row
// hold no marker; from then on back-references can no longer reach the unknown window, and the
// output continues as bytes, in the same room after the symbols. With the window known the
// output is bytes from the start.
class TDecodedChunk {
  public:
    static constexpr std::size_t kWindow = std::size_t{32} << 10;
    static constexpr std::uint16_t kMarker = 0x8000;
    // Room beyond the capacity for a copy's overshoot.
    static constexpr std::size_t kSlack = 512;

    // Allocates `capacity` bytes of room (at least 4 windows): symbols take two bytes each.
    explicit TDecodedChunk(std::size_t capacity);

    std::span<const std::uint16_t> Symbols() const noexcept {
        return {Symbol() + kWindow, symbolCount_};
    }
    std::span<const unsigned char> Bytes() const noexcept {
        return {Byte() + byteBase_ + kWindow, byteCount_};
    }
    // Whether the output went on as bytes after its symbols; then the 32 KiB before Bytes() are
    // output as well (the symbols' last 32 KiB, or the window that was given).
    bool AsBytes() const noexcept { return asBytes_; }
    // The output's last 32 KiB where AsBytes(), and the chunk has a window's worth of output.
    const unsigned char* LastWindow() const noexcept { return Byte() + byteBase_ + byteCount_; }
    std::uint64_t EndBit() const noexcept { return endBit_; }
    TDecodeStop Stop() const noexcept { return stop_; }

    // Replaces the symbols by the bytes they stand for in place, `window` the 32 KiB before the
    // chunk; returns those bytes. Symbols() is no longer valid then.
    std::span<const unsigned char> Resolve(const unsigned char* window) noexcept;

  private:
    friend class TDeflateDecoder;

    std::uint16_t* Symbol() const noexcept { return storage_.get(); }
    unsigned char* Byte() const noexcept {
        return reinterpret_cast<unsigned char*>(storage_.get());
    }

    std::size_t capacity_;
    std::unique_ptr<std::uint16_t[]> storage_;
    std::size_t symbolCount_ = 0;
    std::size_t byteBase_ = 0;  // where the bytes' window begins, in bytes of the room
    std::size_t byteCount_ = 0;
    bool asBytes_ = false;
    std::uint64_t endBit_ = 0;
    TDecodeStop stop_ = dsDamaged;
};

class TDeflateDecoder {
  public:
    // Bytes after the input's end that the decoder may read (and ignores).
    static constexpr std::size_t kInputPadding = 24;

    // Decodes `input` (readable kInputPadding bytes beyond its end) from bit `startBit` on,
    // block after block, until the first block boundary at or after bit `stopBit`, the final
    // block, or one of the stops of TDecodeStop. `window` is the output before the start (at most
    // its last 32 KiB count; shorter only at the stream's start, where a reference before it is
    // damage); without it the window is unknown.
    void Decode(std::span<const unsigned char> input, std::uint64_t startBit, std::uint64_t stopBit,
                const std::string_view* window, TDecodedChunk& chunk);

    // Whether a dynamic block's header that is sound by deflate's strictest reading (complete
    // codes, an end-of-block code, no repeat before a first length or past the last) begins at
    // bit `bit` of `input`, with the block not marked final; builds its tables.
    bool DynamicHeaderAt(std::span<const unsigned char> input, std::uint64_t bit);

  private:
    TDeflateTables tables_;
};
