// The search for a block's start: a cheap look at the first 13 bits, the header, a trial decode.
#include "io/DeflateBlockFinder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

std::optional<std::uint64_t> TDeflateBlockFinder::Find(std::span<const unsigned char> input,
                                                       std::uint64_t from, std::uint64_t until) {
    until = std::min<std::uint64_t>(until, input.size() * 8);
    for (std::uint64_t bit = from; bit < until; ++bit) {
        std::uint64_t word = 0;
        std::memcpy(&word, input.data() + bit / 8, 8);
        word >>= bit % 8;
        // Not final, dynamic, at most 286 literal/length and 30 distance codes.
        if ((word & 7) != 4 || ((word >> 3) & 31) > 29 || ((word >> 8) & 31) > 29) continue;
        if (!decoder_.DynamicHeaderAt(input, bit)) continue;
        decoder_.Decode(input, bit, UINT64_MAX, nullptr, trial_);
        if (trial_.Stop() != dsDamaged) return bit;
    }
    return std::nullopt;
}
