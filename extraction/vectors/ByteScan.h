// Finding every place of one byte value 64 bytes at a time, as the scans over whole lines do, and
// how far those scans may read past the lines they are given.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How far the steps and scans over blocks of whole lines may read past the lines they are given,
// and the column step write past the bytes it produces: a scan looks at 64 bytes at a time.
inline constexpr std::size_t kOverrun = 64;

// Returns the places of `byte` among the 64 bytes from `from` on, bit i for from[i]. Inline and
// without a call per line: the lines of a record are short, and one mask serves all the lines
// that start within it.
inline std::uint64_t ByteMask(const char* from, char byte) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
        mask |=
            std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)))}
            << (16 * part);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int index = 0; index < 64; ++index) {
        mask |= std::uint64_t{from[index] == byte} << index;
    }
    return mask;
#endif
}
