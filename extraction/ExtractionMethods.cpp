// Both methods: the start-marker test, the sequence step and the single-line functions on them.
#include "ExtractionMethods.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CarriageReturns.h"
#include "PackBytes.h"

namespace {

constexpr std::string_view kOrigin = "ORIGIN";
constexpr std::uint64_t kColumnMarkerLength = 12;  // "ORIGIN" and six spaces
constexpr std::string_view kEndMarker = "//";

// Returns the first LF or CR from `from` on; one of them must stand before the end of the
// readable bytes, and kOverrun bytes must be readable after it.
char* FindLineBreak(char* from) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (;; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn))));
        if (breaks != 0) return from + std::countr_zero(breaks);
    }
#else
    while (*from != '\n' && *from != '\r') ++from;
    return from;
#endif
}

}  // namespace

void TStartMarkerTest::Feed(std::string_view piece) {
    if (matching_) {
        const std::uint64_t limit = method_ == emNcbiOptimized ? kColumnMarkerLength : UINT64_MAX;
        for (std::size_t index = 0; index < piece.size() && matching_; ++index) {
            const std::uint64_t offset = length_ + index;
            matching_ = offset < kOrigin.size() ? piece[index] == kOrigin[offset]
                                                : piece[index] == ' ' && offset < limit;
        }
    }
    length_ += piece.size();
}

bool TStartMarkerTest::EndLine() {
    const bool isMarker = matching_ && (method_ == emNcbiOptimized ? length_ == kColumnMarkerLength
                                                                   : length_ >= kOrigin.size());
    length_ = 0;
    matching_ = true;
    return isMarker;
}

void TSequenceStep::Feed(std::string_view piece, char*& out) {
    if (method_ == emNcbiOptimized) {
        FeedColumns(piece, out);
    } else {
        FeedFiltered(piece, out);
    }
}

void TSequenceStep::FeedColumns(std::string_view piece, char*& out) {
    if (!decided_) {
        if (heldLength_ + piece.size() <= kMarkerLength) {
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

void TSequenceStep::FeedFiltered(std::string_view piece, char*& out) {
    if (decided_) {
        out = PackBytes(dbSpacesAndDigits, piece, out);
        return;
    }
    char* begin = out;
    char* end = PackBytes(dbSpacesAndDigits, piece, std::copy(held_, held_ + heldLength_, begin));
    const auto length = static_cast<std::size_t>(end - begin);
    if (length <= kMarkerLength) {
        std::copy(begin, end, held_);
        heldLength_ = length;
    } else {
        decided_ = true;
        out = end;
    }
}

bool TSequenceStep::EndLine(char*& out) {
    bool isEndMarker = false;
    if (!decided_) {
        isEndMarker = Held() == kEndMarker;
        if (!isEndMarker) {
            if (method_ == emNcbiOptimized) {
                out = rule_.Apply(Held(), 1, out);
            } else {
                out = std::copy(held_, held_ + heldLength_, out);
            }
        }
    }
    heldLength_ = 0;
    decided_ = false;
    position_ = 0;
    return isEndMarker;
}

bool TSequenceStep::FeedLines(std::span<char> lines, char*& out) {
    return method_ == emNcbiOptimized ? FeedColumnLines(lines, out) : FeedFilteredLines(lines, out);
}

bool TSequenceStep::FeedColumnLines(std::span<char> lines, char*& out) {
    char* line = lines.data();
    char* end = line + lines.size();
    while (line != end) {
        char* lineEnd = FindLineBreak(line);
        char* next = lineEnd + 1;
        if (*lineEnd == '\r') {
            // CR LF just ends the line; any other CR is dropped, which moves the columns after it.
            if (lineEnd[1] == '\n') {
                next = lineEnd + 2;
            } else {
                next = static_cast<char*>(
                           std::memchr(lineEnd, '\n', static_cast<std::size_t>(end - lineEnd))) +
                       1;
                lineEnd = line + DropCarriageReturns(line, next - 1);
            }
        }
        const std::string_view bytes(line, static_cast<std::size_t>(lineEnd - line));
        if (bytes == kEndMarker) return true;
        out = rule_.ApplyToLine(bytes, out);
        line = next;
    }
    return false;
}

bool TSequenceStep::FeedFilteredLines(std::span<char> block, char*& out) {
    // Only a line with a slash can be the end marker; the lines before it are filtered in one
    // pass with their line ends, and only the line with the slash is looked at by itself.
    std::string_view lines(block.data(), block.size());
    while (!lines.empty()) {
        const std::size_t slash = lines.find('/');
        if (slash == std::string_view::npos) break;
        const std::size_t lineStart = lines.rfind('\n', slash) + 1;  // npos + 1 is 0
        const std::size_t lineEnd = lines.find('\n', slash);
        out = PackBytes(dbSpacesDigitsAndLineFeeds, lines.substr(0, lineStart), out);
        char* lineOut = out;
        out = PackBytes(dbSpacesAndDigits, lines.substr(lineStart, lineEnd - lineStart), out);
        if (std::string_view(lineOut, static_cast<std::size_t>(out - lineOut)) == kEndMarker) {
            out = lineOut;
            return true;
        }
        lines.remove_prefix(lineEnd + 1);
    }
    out = PackBytes(dbSpacesDigitsAndLineFeeds, lines, out);
    return false;
}

bool IsStartMarker(TExtractionMethod method, std::string_view line) {
    TStartMarkerTest test(method);
    test.Feed(line);
    return test.EndLine();
}

TLineResult ProcessSequenceLine(TExtractionMethod method, std::string_view line,
                                const TColumnParameters& parameters) {
    TSequenceStep step(method, parameters);
    TLineResult result;
    result.Bytes.resize(TSequenceStep::Room(line.size()));
    char* out = result.Bytes.data();
    step.Feed(line, out);
    result.IsEndMarker = step.EndLine(out);
    result.Bytes.resize(static_cast<std::size_t>(out - result.Bytes.data()));
    return result;
}
