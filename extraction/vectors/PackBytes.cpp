// PackBytes: leaving out one class of bytes, with AVX-512, AVX2 or SSSE3 where the CPU has them.
#include "vectors/PackBytes.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vectors/CpuFeatures.h"

namespace {

// 1 for the bytes of a class that stay.
constexpr std::array<std::uint8_t, 256> KeptBytes(TDroppedBytes dropped) {
    std::array<std::uint8_t, 256> kept{};
    kept.fill(1);
    if (dropped == dbCarriageReturns) {
        kept['\r'] = 0;
        return kept;
    }
    kept[' '] = 0;
    for (char digit = '0'; digit <= '9'; ++digit) kept[static_cast<unsigned char>(digit)] = 0;
    if (dropped == dbSpacesDigitsAndLineFeeds) kept['\n'] = 0;
    return kept;
}

constexpr std::array<std::array<std::uint8_t, 256>, 3> kKeptBytes = {
    KeptBytes(dbCarriageReturns), KeptBytes(dbSpacesAndDigits),
    KeptBytes(dbSpacesDigitsAndLineFeeds)};

// Every byte is stored and the cursor advances only past kept ones: no branch per byte.
template <TDroppedBytes Dropped>
char* PackPortable(std::string_view bytes, char* out) {
    const auto& kept = kKeptBytes[Dropped];
    for (const char c : bytes) {
        *out = c;
        out += kept[static_cast<unsigned char>(c)];
    }
    return out;
}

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

// The bytes of a vector that stay, as a bit mask.
template <TDroppedBytes Dropped>
__attribute__((target("ssse3"))) unsigned KeptMask(__m128i block) {
    __m128i dropped{};
    if constexpr (Dropped == dbCarriageReturns) {
        dropped = _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'));
    } else {
        const __m128i fromZero = _mm_sub_epi8(block, _mm_set1_epi8('0'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
        dropped = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')), isDigit);
        if constexpr (Dropped == dbSpacesDigitsAndLineFeeds) {
            dropped = _mm_or_si128(dropped, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
        }
    }
    return ~static_cast<unsigned>(_mm_movemask_epi8(dropped)) & 0xFFFFu;
}

template <TDroppedBytes Dropped>
__attribute__((target("avx2"))) unsigned KeptMask(__m256i block) {
    __m256i dropped{};
    if constexpr (Dropped == dbCarriageReturns) {
        dropped = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r'));
    } else {
        const __m256i fromZero = _mm256_sub_epi8(block, _mm256_set1_epi8('0'));
        const __m256i isDigit =
            _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, _mm256_set1_epi8(9)), fromZero);
        dropped = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(' ')), isDigit);
        if constexpr (Dropped == dbSpacesDigitsAndLineFeeds) {
            dropped = _mm256_or_si256(dropped, _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n')));
        }
    }
    return ~static_cast<unsigned>(_mm256_movemask_epi8(dropped));
}

template <TDroppedBytes Dropped>
RAVELIND_TARGET_AVX512 std::uint64_t KeptMask(__m512i block) {
    if constexpr (Dropped == dbCarriageReturns) {
        return ~_mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\r'));
    } else {
        __mmask64 dropped = _mm512_cmple_epu8_mask(_mm512_sub_epi8(block, _mm512_set1_epi8('0')),
                                                   _mm512_set1_epi8(9)) |
                            _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(' '));
        if constexpr (Dropped == dbSpacesDigitsAndLineFeeds) {
            dropped |= _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\n'));
        }
        return ~dropped;
    }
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

// Sixteen bytes at a time: find the kept bytes, then pack each half's together with one shuffle
// and store both halves. Each store covers only bytes already loaded, so packing in place works.
template <TDroppedBytes Dropped>
__attribute__((target("ssse3"))) char* PackSsse3(std::string_view bytes, char* out) {
    const char* source = bytes.data();
    const char* vectorEnd = source + (bytes.size() & ~std::size_t{15});
    for (; source != vectorEnd; source += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const unsigned kept = KeptMask<Dropped>(block);
        const __m128i packed = _mm_shuffle_epi8(block, GatherIndices(kept));
        out = StoreHalf(packed, kept, out);
        out = StoreHalf(_mm_unpackhi_epi64(packed, packed), kept >> 8, out);
    }
    return PackPortable<Dropped>({source, bytes.size() & 15}, out);
}

// The same with the comparisons made on 32 bytes at once.
template <TDroppedBytes Dropped>
__attribute__((target("avx2"))) char* PackAvx2(std::string_view bytes, char* out) {
    const char* source = bytes.data();
    const char* vectorEnd = source + (bytes.size() & ~std::size_t{31});
    for (; source != vectorEnd; source += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const unsigned kept = KeptMask<Dropped>(block);
        const __m256i indices = _mm256_set_m128i(GatherIndices(kept >> 16), GatherIndices(kept));
        const __m256i packed = _mm256_shuffle_epi8(block, indices);
        const __m128i low = _mm256_castsi256_si128(packed);
        const __m128i high = _mm256_extracti128_si256(packed, 1);
        out = StoreHalf(low, kept, out);
        out = StoreHalf(_mm_unpackhi_epi64(low, low), kept >> 8, out);
        out = StoreHalf(high, kept >> 16, out);
        out = StoreHalf(_mm_unpackhi_epi64(high, high), kept >> 24, out);
    }
    return PackSsse3<Dropped>({source, bytes.size() & 31}, out);
}

// 64 bytes at a time, packed by the processor's own compress instruction. A full store lies
// within the bytes already loaded; the last, shorter block is loaded and stored under a mask.
template <TDroppedBytes Dropped>
RAVELIND_TARGET_AVX512 char* PackAvx512(std::string_view bytes, char* out) {
    const char* source = bytes.data();
    const char* vectorEnd = source + (bytes.size() & ~std::size_t{63});
    for (; source != vectorEnd; source += 64) {
        const __m512i block = _mm512_loadu_si512(source);
        const std::uint64_t kept = KeptMask<Dropped>(block);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, block));
        out += _mm_popcnt_u64(kept);
    }
    const std::size_t rest = bytes.size() & 63;
    if (rest != 0) {
        const std::uint64_t present = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(rest));
        const __m512i block = _mm512_maskz_loadu_epi8(present, source);
        const std::uint64_t kept = KeptMask<Dropped>(block) & present;
        const auto count = static_cast<unsigned>(_mm_popcnt_u64(kept));
        _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, count),
                                _mm512_maskz_compress_epi8(kept, block));
        out += count;
    }
    return out;
}

#endif

template <TDroppedBytes Dropped>
char* Pack(TVectorLevel level, std::string_view bytes, char* out) {
#if defined(__x86_64__)
    if (level >= vlAvx512) return PackAvx512<Dropped>(bytes, out);
    if (level >= vlAvx2) return PackAvx2<Dropped>(bytes, out);
    if (level >= vlSsse3) return PackSsse3<Dropped>(bytes, out);
#endif
    return PackPortable<Dropped>(bytes, out);
}

}  // namespace

char* PackBytesWith(TVectorLevel level, TDroppedBytes dropped, std::string_view bytes, char* out) {
    switch (dropped) {
        case dbCarriageReturns:
            return Pack<dbCarriageReturns>(level, bytes, out);
        case dbSpacesAndDigits:
            return Pack<dbSpacesAndDigits>(level, bytes, out);
        case dbSpacesDigitsAndLineFeeds:
            return Pack<dbSpacesDigitsAndLineFeeds>(level, bytes, out);
    }
    return out;
}

char* PackBytes(TDroppedBytes dropped, std::string_view bytes, char* out) {
    return PackBytesWith(VectorLevel(), dropped, bytes, out);
}
