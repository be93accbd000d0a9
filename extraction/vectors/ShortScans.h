// Looks for one byte value in a short text, such as a line of a feature table, 16 bytes at a
// time and inline: for a text of a few dozen bytes, a call to memchr costs more than the scan.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The places of `byte` among the 16 bytes from `from` on, bit i for from[i].
inline unsigned ByteMask16(const char* from, char byte) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))));
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i) mask |= unsigned{from[i] == byte} << i;
    return mask;
#endif
}

// Calls `take` with the places of `byte` in each stretch of 16 bytes of `text` (bit i for the
// stretch's byte i), every byte in exactly one stretch; `text` has at least 16 bytes, and
// nothing outside it is read.
template <typename TTake>
inline void ForEachByteMask(std::string_view text, char byte, TTake&& take) {
    std::size_t at = 0;
    for (; at + 16 <= text.size(); at += 16) take(ByteMask16(text.data() + at, byte));
    // The last bytes by the 16 that end the text, without those already looked at.
    if (at < text.size()) {
        take(ByteMask16(text.data() + text.size() - 16, byte) >> (16 - (text.size() - at)));
    }
}

// Whether `text` holds `byte`.
inline bool HoldsByte(std::string_view text, char byte) {
    if (text.size() < 16) {
        bool found = false;
        for (const char c : text) found |= c == byte;
        return found;
    }
    unsigned found = 0;
    ForEachByteMask(text, byte, [&found](unsigned mask) { found |= mask; });
    return found != 0;
}

// Whether `text` holds `byte` an odd number of times.
inline bool HoldsByteOddly(std::string_view text, char byte) {
    if (text.size() < 16) {
        bool odd = false;
        for (const char c : text) odd ^= c == byte;
        return odd;
    }
    unsigned parity = 0;
    ForEachByteMask(text, byte, [&parity](unsigned mask) { parity ^= mask; });
    return (std::popcount(parity) & 1) != 0;
}

// Where `byte` first stands in `text`, or std::string_view::npos.
inline std::size_t FirstByte(std::string_view text, char byte) {
    std::size_t at = 0;
    for (; at + 16 <= text.size(); at += 16) {
        if (const unsigned mask = ByteMask16(text.data() + at, byte); mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
    for (; at < text.size(); ++at) {
        if (text[at] == byte) return at;
    }
    return std::string_view::npos;
}
