// The character filter: spaces and digits removed, with vector instructions where the CPU has them.
#include "ResidueFilter.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// 1 for the bytes that stay, by whether LF goes too.
constexpr auto KeptBytes(bool dropLineFeeds) {
    std::array<std::uint8_t, 256> kept{};
    kept.fill(1);
    kept[' '] = 0;
    kept['\r'] = 0;
    for (char digit = '0'; digit <= '9'; ++digit) kept[static_cast<unsigned char>(digit)] = 0;
    if (dropLineFeeds) kept['\n'] = 0;
    return kept;
}

constexpr std::array<std::uint8_t, 256> kKeptInLine = KeptBytes(false);
constexpr std::array<std::uint8_t, 256> kKeptInLines = KeptBytes(true);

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

// The bytes of a vector that stay, as a bit mask: neither a space, nor a digit, nor a CR, nor (in
// a block of lines) a LF.
template <bool DropLineFeeds>
__attribute__((target("ssse3"))) unsigned KeptMask(__m128i block) {
    const __m128i fromZero = _mm_sub_epi8(block, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    const __m128i isSpaceOrCr = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    __m128i dropped = _mm_or_si128(isSpaceOrCr, isDigit);
    if constexpr (DropLineFeeds) {
        dropped = _mm_or_si128(dropped, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
    }
    return ~static_cast<unsigned>(_mm_movemask_epi8(dropped));
}

template <bool DropLineFeeds>
__attribute__((target("avx2"))) unsigned KeptMask(__m256i block) {
    const __m256i fromZero = _mm256_sub_epi8(block, _mm256_set1_epi8('0'));
    const __m256i isDigit =
        _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, _mm256_set1_epi8(9)), fromZero);
    const __m256i isSpaceOrCr = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(' ')),
                                                _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')));
    __m256i dropped = _mm256_or_si256(isSpaceOrCr, isDigit);
    if constexpr (DropLineFeeds) {
        dropped = _mm256_or_si256(dropped, _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n')));
    }
    return ~static_cast<unsigned>(_mm256_movemask_epi8(dropped));
}

// Packs the kept bytes of an eight-byte half together at `out`; returns the end of them.
__attribute__((target("ssse3"))) inline char* StoreHalf(__m128i packed, unsigned mask, char* out) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    return out + kBitCounts[mask & 0xFFu];
}

// The shuffle that gathers the kept bytes of each eight-byte half of a 16-byte vector.
__attribute__((target("ssse3"))) inline __m128i GatherIndices(unsigned mask) {
    const __m128i low =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kGatherIndices[mask & 0xFFu]));
    const __m128i high =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kGatherIndices[mask >> 8 & 0xFFu]));
    return _mm_unpacklo_epi64(low, _mm_add_epi8(high, _mm_set1_epi8(8)));
}

// Sixteen bytes at a time: compare against space and the digit range, then pack each half's
// kept bytes together with one shuffle and store both halves.
template <bool DropLineFeeds>
__attribute__((target("ssse3"))) char* FilterSsse3(std::string_view bytes, char* out) {
    const char* source = bytes.data();
    const char* vectorEnd = source + (bytes.size() & ~std::size_t{15});
    for (; source != vectorEnd; source += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const unsigned kept = KeptMask<DropLineFeeds>(block);
        const __m128i packed = _mm_shuffle_epi8(block, GatherIndices(kept));
        out = StoreHalf(packed, kept, out);
        out = StoreHalf(_mm_unpackhi_epi64(packed, packed), kept >> 8, out);
    }
    return FilterResiduesPortable({source, bytes.size() & 15}, out, DropLineFeeds);
}

// The same with the comparisons made on 32 bytes at once.
template <bool DropLineFeeds>
__attribute__((target("avx2"))) char* FilterAvx2(std::string_view bytes, char* out) {
    const char* source = bytes.data();
    const char* vectorEnd = source + (bytes.size() & ~std::size_t{31});
    for (; source != vectorEnd; source += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const unsigned kept = KeptMask<DropLineFeeds>(block);
        const __m256i indices = _mm256_set_m128i(GatherIndices(kept >> 16), GatherIndices(kept));
        const __m256i packed = _mm256_shuffle_epi8(block, indices);
        const __m128i low = _mm256_castsi256_si128(packed);
        const __m128i high = _mm256_extracti128_si256(packed, 1);
        out = StoreHalf(low, kept, out);
        out = StoreHalf(_mm_unpackhi_epi64(low, low), kept >> 8, out);
        out = StoreHalf(high, kept >> 16, out);
        out = StoreHalf(_mm_unpackhi_epi64(high, high), kept >> 24, out);
    }
    return FilterSsse3<DropLineFeeds>({source, bytes.size() & 31}, out);
}

#endif

}  // namespace

char* FilterResiduesPortable(std::string_view bytes, char* out, bool dropLineFeeds) {
    const auto& kept = dropLineFeeds ? kKeptInLines : kKeptInLine;
    // Every byte is stored and the cursor advances only past kept ones: no branch per byte.
    for (const char c : bytes) {
        *out = c;
        out += kept[static_cast<unsigned char>(c)];
    }
    return out;
}

namespace {

template <bool DropLineFeeds>
char* Filter(std::string_view bytes, char* out) {
#if defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasAvx2) return FilterAvx2<DropLineFeeds>(bytes, out);
    if (hasSsse3) return FilterSsse3<DropLineFeeds>(bytes, out);
#endif
    return FilterResiduesPortable(bytes, out, DropLineFeeds);
}

}  // namespace

char* FilterResidues(std::string_view bytes, char* out) { return Filter<false>(bytes, out); }

char* FilterResidueLines(std::string_view lines, char* out) { return Filter<true>(lines, out); }
