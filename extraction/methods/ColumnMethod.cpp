// The column method: which positions of a line it keeps, copying them out, and its step.
#include "methods/ColumnMethod.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Errors.h"
#include "methods/IntegerText.h"
#include "vectors/ByteScan.h"
#include "vectors/CpuFeatures.h"

namespace {

constexpr std::uint64_t kWideCopy = 16;
static_assert(kWideCopy <= kOverrun);

// Copies `length` bytes, dropping the byte `untilDrop` bytes ahead and then every `modulus`-th.
char* CopyKept(const char* source, std::uint64_t length, std::uint64_t untilDrop,
               std::uint64_t modulus, char* out) {
    std::uint64_t offset = 0;
    while (offset < length) {
        const std::uint64_t run = std::min(untilDrop, length - offset);
        // A short run is copied as one fixed-size block (a single vector move) where that stays
        // inside the input; the surplus bytes are overwritten by the next run. The output never
        // runs ahead of the input, so the room given for the input covers the surplus as well.
        if (run <= kWideCopy && offset + kWideCopy <= length) {
            std::memcpy(out, source + offset, kWideCopy);
        } else {
            std::memcpy(out, source + offset, run);
        }
        out += run;
        offset += run + 1;
        untilDrop = modulus - 1;
    }
    return out;
}

constexpr std::size_t kLongestWholeStride = kWideCopy + 1;

#if defined(__x86_64__)

// For each stride, the bytes kept of 128 in a row from the start of a period, bit j for byte j:
// all but every stride-th. Periodic, so the bits for a block that starts k bytes into a period
// are these shifted down by k.
constexpr auto kKeptInPeriods = [] {
    std::array<std::array<std::uint64_t, 2>, kLongestWholeStride + 1> patterns{};
    for (std::size_t stride = 2; stride <= kLongestWholeStride; ++stride) {
        for (std::size_t bit = 0; bit < 128; ++bit) {
            if ((bit + 1) % stride != 0) patterns[stride][bit / 64] |= std::uint64_t{1} << bit % 64;
        }
    }
    return patterns;
}();

// Whole lines by the whole moves, up to the first that equals `stopLine`: the LFs found 64 bytes
// at a time, and the kept bytes packed 64 at a time by the compress instruction under the kept
// bits, all in one loop without a call per line or per run. The whole-line path allows the full
// loads and stores past each line. Returns the stop line's start, or nullptr.
RAVELIND_TARGET_AVX512 const char* MoveWholeLinesAvx512(std::span<const std::string_view> runs,
                                                        TColumnLayout::TWholeMoves moves,
                                                        std::string_view stopLine, char*& out) {
    const auto& pattern = kKeptInPeriods[moves.Stride];
    const std::size_t step = 64 % moves.Stride;
    const __m512i lineFeed = _mm512_set1_epi8('\n');
    char* written = out;
    // One scan for the LFs goes on from run to run; the LFs between runs are passed over.
    const char* scanned = runs.front().data();
    std::uint64_t found = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(scanned), lineFeed);
    for (const std::string_view run : runs) {
        const char* line = run.data();
        const char* end = line + run.size();
        if (const auto offset = static_cast<std::size_t>(line - scanned); offset < 64) {
            found &= ~std::uint64_t{0} << offset;
        } else {
            scanned = line;
            found = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(scanned), lineFeed);
        }
        while (line != end) {
            while (found == 0) {
                scanned += 64;
                found = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(scanned), lineFeed);
            }
            const char* lineEnd = scanned + _tzcnt_u64(found);
            found = _blsr_u64(found);
            const auto length = static_cast<std::size_t>(lineEnd - line);
            if (length == stopLine.size() && std::memcmp(line, stopLine.data(), length) == 0) {
                out = written;
                return line;
            }
            if (length > moves.Skip) {
                const char* source = line + moves.Skip;
                std::size_t remaining = length - moves.Skip;
                std::uint64_t kept = remaining < 64
                                         ? _bzhi_u64(pattern[0], static_cast<unsigned>(remaining))
                                         : pattern[0];
                _mm512_storeu_si512(written,
                                    _mm512_maskz_compress_epi8(kept, _mm512_loadu_si512(source)));
                written += _mm_popcnt_u64(kept);
                std::size_t shift = 0;  // how far into a period the next block starts
                while (remaining > 64) {
                    remaining -= 64;
                    source += 64;
                    shift += step;
                    if (shift >= moves.Stride) shift -= moves.Stride;
                    kept =
                        shift == 0 ? pattern[0] : pattern[0] >> shift | pattern[1] << (64 - shift);
                    if (remaining < 64) kept = _bzhi_u64(kept, static_cast<unsigned>(remaining));
                    // A short tail, as the last residues of a line are, packs quicker narrow.
                    if (remaining <= 32) {
                        _mm256_storeu_si256(
                            reinterpret_cast<__m256i*>(written),
                            _mm256_maskz_compress_epi8(
                                static_cast<__mmask32>(kept),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source))));
                    } else {
                        _mm512_storeu_si512(
                            written, _mm512_maskz_compress_epi8(kept, _mm512_loadu_si512(source)));
                    }
                    written += _mm_popcnt_u64(kept);
                }
            }
            line = lineEnd + 1;
        }
    }
    out = written;
    return nullptr;
}

#endif

}  // namespace

const TColumnLayout& TColumnRule::LayoutUpTo(std::uint64_t lastPosition) {
    if (!layout_.Indentation) layout_.Indentation = TextToInteger(parameters_.Indentation);
    const std::int32_t indentation = *layout_.Indentation;
    if (indentation > 0 && lastPosition <= static_cast<std::uint64_t>(indentation)) {
        return layout_;  // nothing beyond the indentation: the blocks are not needed yet
    }
    if (!layout_.Period) {
        const std::int32_t blockLength = TextToInteger(parameters_.BlockLength);
        const std::int32_t blockSeparation = TextToInteger(parameters_.BlockSeparation);
        const auto period = static_cast<std::int32_t>(static_cast<std::uint32_t>(blockLength) +
                                                      static_cast<std::uint32_t>(blockSeparation));
        layout_.Period = period;
        if (indentation >= 0 && period >= 2 && period <= std::int32_t{kLongestWholeStride}) {
            layout_.WholeMoves = {static_cast<std::size_t>(indentation),
                                  static_cast<std::size_t>(period)};
        }
    }
    if (*layout_.Period == 0) throw EDivByZero();
    return layout_;
}

const char* TColumnRule::ApplyToLines(std::span<const std::string_view> runs,
                                      std::string_view stopLine, char*& out) {
#if defined(__x86_64__)
    if (layout_.WholeMoves && VectorLevel() >= vlAvx512) {
        return MoveWholeLinesAvx512(runs, *layout_.WholeMoves, stopLine, out);
    }
#endif
    for (const std::string_view run : runs) {
        // The line feeds of 64 bytes at a time; the run's last byte is one, so the search ends.
        const char* line = run.data();
        const char* end = line + run.size();
        const char* scanned = line;
        std::uint64_t found = ByteMask(scanned, '\n');
        while (line != end) {
            while (found == 0) {
                scanned += 64;
                found = ByteMask(scanned, '\n');
            }
            const char* lineEnd = scanned + std::countr_zero(found);
            found &= found - 1;
            const std::string_view bytes(line, static_cast<std::size_t>(lineEnd - line));
            if (bytes == stopLine) return line;
            out = ApplyToLine(bytes, out);
            line = lineEnd + 1;
        }
    }
    return nullptr;
}

char* TColumnRule::ApplyToLine(std::string_view line, char* out) {
    // The whole moves are known only once nothing is left to convert.
    if (layout_.WholeMoves) return MoveWhole(line, *layout_.WholeMoves, out);
    if (line.empty()) return out;
    const TColumnLayout& layout = LayoutUpTo(line.size());
    return layout.WholeMoves ? MoveWhole(line, *layout.WholeMoves, out) : Apply(line, 1, out);
}

char* TColumnRule::MoveWhole(std::string_view line, TColumnLayout::TWholeMoves moves, char* out) {
    if (line.size() <= moves.Skip) return out;
    // Position Skip + k * Stride ends each period and is dropped; every move copies a full
    // kWideCopy bytes, of which the next move overwrites what was not kept.
    const char* source = line.data() + moves.Skip;
    std::size_t remaining = line.size() - moves.Skip;
    for (; remaining >= moves.Stride; remaining -= moves.Stride, source += moves.Stride) {
        std::memcpy(out, source, kWideCopy);
        out += moves.Stride - 1;
    }
    std::memcpy(out, source, kWideCopy);
    return out + remaining;
}

char* TColumnRule::Apply(std::string_view bytes, std::uint64_t firstPosition, char* out) {
    if (bytes.empty()) return out;
    const std::uint64_t lastPosition = firstPosition + bytes.size() - 1;
    const TColumnLayout& layout = LayoutUpTo(lastPosition);
    const std::int32_t indentation = *layout.Indentation;
    std::uint64_t position = firstPosition;
    if (indentation > 0) {
        const auto indent = static_cast<std::uint64_t>(indentation);
        if (lastPosition <= indent) return out;
        position = std::max(position, indent + 1);
    }
    const std::int64_t period = *layout.Period;
    if (period == 1 || period == -1) return out;  // every remainder is 0
    const auto modulus = static_cast<std::uint64_t>(period < 0 ? -period : period);

    const char* source = bytes.data() + (position - firstPosition);
    std::uint64_t remaining = lastPosition - position + 1;
    while (remaining > 0) {
        // p - indentation in 32 bits rises by one a position until it wraps past INT32_MAX; the
        // drops are evenly spaced within each stretch between two wraps.
        const auto difference = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) -
                                                          static_cast<std::uint32_t>(indentation));
        const auto untilWrap = static_cast<std::uint64_t>(
            std::int64_t{std::numeric_limits<std::int32_t>::max()} - difference + 1);
        const std::uint64_t stretch = std::min(remaining, untilWrap);
        const auto signedModulus = static_cast<std::int64_t>(modulus);
        std::int64_t residue = difference;  // at a line's first kept byte usually 1: no division
        if (residue < 0 || residue >= signedModulus) {
            residue = (residue % signedModulus + signedModulus) % signedModulus;
        }
        const auto untilDrop = residue == 0 ? 0 : modulus - static_cast<std::uint64_t>(residue);
        out = CopyKept(source, stretch, untilDrop, modulus, out);
        source += stretch;
        position += stretch;
        remaining -= stretch;
    }
    return out;
}

void TColumnStep::Feed(std::string_view piece, char*& out) {
    if (!decided_) {
        if (heldLength_ + piece.size() <= kEndMarker.size()) {
            std::copy(piece.begin(), piece.end(), held_ + heldLength_);
            heldLength_ += piece.size();
            return;
        }
        decided_ = true;
        out = rule_.Apply(Held(), 1, out);
        position_ = heldLength_;
    }
    out = rule_.Apply(piece, position_ + 1, out);
    position_ += piece.size();
}

bool TColumnStep::EndLine(char*& out) {
    bool isEndMarker = false;
    if (!decided_) {
        isEndMarker = Held() == kEndMarker;
        if (!isEndMarker) out = rule_.Apply(Held(), 1, out);
    }
    heldLength_ = 0;
    decided_ = false;
    position_ = 0;
    return isEndMarker;
}

const char* TColumnStep::FeedLines(std::span<const std::string_view> runs, char*& out) {
    const char* endMarker = rule_.ApplyToLines(runs, kEndMarker, out);
    return endMarker == nullptr ? nullptr : endMarker + kEndMarker.size() + 1;
}
