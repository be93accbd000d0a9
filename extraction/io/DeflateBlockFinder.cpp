// The search for a block's start: the first 13 bits of 48 start bits at once, the code-length
// code's completeness, the header, a trial decode.
#include "io/DeflateBlockFinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The start bits of `word` (bit i: the 13 bits from bit i on, for i < 52) that can begin a
// dynamic block that is not final, with at most 286 literal/length and 30 distance codes: BFINAL
// 0, BTYPE 2, HLIT not 30 or 31, HDIST not 30 or 31. All at once, since a branch a bit on
// whether one does is taken at random and mispredicted often.
constexpr std::uint64_t HeaderStarts(std::uint64_t word) noexcept {
    const std::uint64_t type = ~word & ~(word >> 1) & (word >> 2);
    const std::uint64_t literalsTooMany = (word >> 4) & (word >> 5) & (word >> 6) & (word >> 7);
    const std::uint64_t distancesTooMany = (word >> 9) & (word >> 10) & (word >> 11) & (word >> 12);
    return type & ~literalsTooMany & ~distancesTooMany;
}

// The Kraft sums (in 128ths) of four 3-bit code lengths.
constexpr std::array<std::uint16_t, 4096> kKraftOfFour = [] {
    std::array<std::uint16_t, 4096> sums{};
    for (unsigned bits = 0; bits < sums.size(); ++bits) {
        unsigned sum = 0;
        for (unsigned index = 0; index < 4; ++index) {
            const unsigned length = (bits >> (3 * index)) & 7;
            if (length != 0) sum += 128u >> length;
        }
        sums[bits] = static_cast<std::uint16_t>(sum);
    }
    return sums;
}();

// Whether the lengths of the code-length code (3 bits each, after the 17 bits of the header) make
// a complete code, the check that rules out most bits before any table is built.
bool LengthCodeComplete(const unsigned char* data, std::uint64_t bit,
                        std::uint64_t header) noexcept {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, data + bit / 8 + 2, 8);
    std::memcpy(&high, data + bit / 8 + 10, 8);
    // The lengths from bit 17 of the header on: up to 57 bits, from the two words.
    const unsigned shift = static_cast<unsigned>(bit % 8) + 1;
    std::uint64_t lengths = (low >> shift) | (high << (64 - shift));
    const unsigned count = static_cast<unsigned>((header >> 13) & 15) + 4;
    lengths &= (std::uint64_t{1} << (3 * count)) - 1;
    unsigned sum = 0;
    for (unsigned group = 0; group < 5; ++group)
        sum += kKraftOfFour[(lengths >> (12 * group)) & 4095];
    return sum == 128;
}

}  // namespace

std::optional<std::uint64_t> TDeflateBlockFinder::Find(std::span<const unsigned char> input,
                                                       std::uint64_t from, std::uint64_t until) {
    until = std::min<std::uint64_t>(until, input.size() * 8);
    // Start bits 48 at a time, from a word read at their first byte.
    constexpr unsigned kStep = 48;
    for (std::uint64_t base = from & ~std::uint64_t{7}; base < until; base += kStep) {
        std::uint64_t word = 0;
        std::memcpy(&word, input.data() + base / 8, 8);
        std::uint64_t starts = HeaderStarts(word) & ((std::uint64_t{1} << kStep) - 1);
        if (base < from) starts &= ~std::uint64_t{0} << (from - base);
        if (until - base < kStep) starts &= (std::uint64_t{1} << (until - base)) - 1;
        for (; starts != 0; starts &= starts - 1) {
            const std::uint64_t bit = base + static_cast<unsigned>(std::countr_zero(starts));
            if (!LengthCodeComplete(input.data(), bit, word >> (bit - base))) continue;
            if (!decoder_.DynamicHeaderAt(input, bit)) continue;
            decoder_.Decode(input, bit, UINT64_MAX, nullptr, trial_);
            if (trial_.Stop() != dsDamaged) return bit;
        }
    }
    return std::nullopt;
}
