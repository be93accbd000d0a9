// The deflate compressor of one block of a gzip member, for the blocks the member is compressed
// in side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Each block is raw deflate data that continues the blocks before it: up to 32 KiB of the bytes
// before it are its dictionary, and it ends on a byte boundary (an empty stored block, as a sync
// flush ends one), the member's last with deflate's final block. Blocks so made, one after the
// other, are the deflate data of one member.
class TBlockCompressor {
  public:
    // Output room that every block of `size` bytes fits into, stored blocks and flush included.
    static constexpr std::size_t Room(std::size_t size) noexcept { return size + size / 8 + 4096; }

    virtual ~TBlockCompressor() = default;

    // Compresses `input`, which `dictionary` (at most 32 KiB) directly precedes, into `output`,
    // which has Room(input.size()) bytes; returns how many it wrote. Throws std::logic_error
    // when the library does not finish within the room (it always does).
    virtual std::size_t Compress(std::string_view dictionary, std::string_view input, bool last,
                                 char* output) = 0;
    // The CRC-32 of `bytes`, as gzip's trailer holds it.
    virtual std::uint32_t Crc32(std::string_view bytes) const noexcept = 0;
};

using TBlockCompressorFactory = std::unique_ptr<TBlockCompressor> (*)();
