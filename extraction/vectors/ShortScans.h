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

// Calls `take` with the places of `byte` in each stretch of `text` (bit i for the stretch's
// byte i), every byte of `text` in exactly one stretch; reads nothing outside `text`.
template <typename TTake>
inline void ForEachByteMask(std::string_view text, char byte, TTake&& take) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto maskAt = [&](std::size_t from) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    };
    if (text.size() >= 16) {
        for (; at + 16 <= text.size(); at += 16) take(maskAt(at));
        // The last bytes by the 16 that end the text, without those already looked at.
        if (at < text.size()) take(maskAt(text.size() - 16) >> (16 - (text.size() - at)));
        return;
    }
#endif
    for (; at < text.size(); at += 16) {
        const std::size_t stretch = text.size() - at < 16 ? text.size() - at : 16;
        unsigned mask = 0;
        for (std::size_t i = 0; i < stretch; ++i) mask |= unsigned{text[at + i] == byte} << i;
        take(mask);
    }
}

// Whether `text` holds `byte`.
inline bool HoldsByte(std::string_view text, char byte) {
    unsigned found = 0;
    ForEachByteMask(text, byte, [&found](unsigned mask) { found |= mask; });
    return found != 0;
}

// Whether `text` holds `byte` an odd number of times.
inline bool HoldsByteOddly(std::string_view text, char byte) {
    unsigned parity = 0;
    ForEachByteMask(text, byte, [&parity](unsigned mask) { parity ^= mask; });
    return (std::popcount(parity) & 1) != 0;
}
