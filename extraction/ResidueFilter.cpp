#include "ResidueFilter.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::array<std::uint8_t, 256> kKept = [] {
    std::array<std::uint8_t, 256> kept{};
    kept.fill(1);
    kept[' '] = 0;
    for (char digit = '0'; digit <= '9'; ++digit) kept[static_cast<unsigned char>(digit)] = 0;
    return kept;
}();

#if defined(__x86_64__)

// For each mask of the bytes to keep out of eight: their indices in order, then 0x80, which
// makes the shuffle write a zero.
constexpr std::array<std::uint64_t, 256> kGatherIndices = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t indices = 0x8080808080808080u;
        unsigned slot = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1u) == 0) continue;
            indices &= ~(std::uint64_t{0xFF} << (8 * slot));
            indices |= std::uint64_t{bit} << (8 * slot);
            ++slot;
        }
        table[mask] = indices;
    }
    return table;
}();

constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        counts[mask] = static_cast<std::uint8_t>(std::popcount(mask));
    }
    return counts;
}();

// Sixteen bytes at a time: compare against space and the digit range, then pack each half's
// kept bytes together with one shuffle and store both halves.
__attribute__((target("ssse3"))) char* FilterSsse3(std::string_view bytes, char* out) {
    const char* source = bytes.data();
    const char* vectorEnd = source + (bytes.size() & ~std::size_t{15});
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i upperHalf = _mm_set_epi64x(0x0808080808080808, 0);
    for (; source != vectorEnd; source += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i fromZero = _mm_sub_epi8(block, zero);
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, nine), fromZero);
        const __m128i dropped = _mm_or_si128(_mm_cmpeq_epi8(block, space), isDigit);
        const auto kept = ~static_cast<unsigned>(_mm_movemask_epi8(dropped));
        const unsigned low = kept & 0xFFu;
        const unsigned high = kept >> 8 & 0xFFu;
        const __m128i indices =
            _mm_add_epi8(_mm_set_epi64x(static_cast<std::int64_t>(kGatherIndices[high]),
                                        static_cast<std::int64_t>(kGatherIndices[low])),
                         upperHalf);
        const __m128i packed = _mm_shuffle_epi8(block, indices);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
        out += kBitCounts[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
        out += kBitCounts[high];
    }
    return FilterResiduesPortable({source, bytes.size() & 15}, out);
}

#endif

}  // namespace

char* FilterResiduesPortable(std::string_view bytes, char* out) {
    // Every byte is stored and the cursor advances only past kept ones: no branch per byte.
    for (const char c : bytes) {
        *out = c;
        out += kKept[static_cast<unsigned char>(c)];
    }
    return out;
}

char* FilterResidues(std::string_view bytes, char* out) {
#if defined(__x86_64__)
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasSsse3) return FilterSsse3(bytes, out);
#endif
    return FilterResiduesPortable(bytes, out);
}
