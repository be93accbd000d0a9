// Both methods: the start-marker test, the sequence step and the single-line functions on them.
#include "ExtractionMethods.h"

#include <algorithm>

#include "PackBytes.h"

namespace {

constexpr std::string_view kOrigin = "ORIGIN";
constexpr std::uint64_t kColumnMarkerLength = 12;  // "ORIGIN" and six spaces
constexpr std::string_view kEndMarker = "//";

}  // namespace

void TStartMarkerTest::Feed(std::string_view piece) {
    if (fitting_ == length_) {
        for (const char c : piece) {
            if (c != (fitting_ < kOrigin.size() ? kOrigin[fitting_] : ' ')) break;
            ++fitting_;
        }
    }
    length_ += piece.size();
}

TOriginLine TStartMarkerTest::EndLine() {
    TOriginLine line = olOther;
    if (fitting_ >= kOrigin.size()) {
        line = fitting_ < length_               ? olOriginPrefix
               : length_ == kColumnMarkerLength ? olNcbiMarker
                                                : olLooseMarker;
    }
    length_ = 0;
    fitting_ = 0;
    return line;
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

std::size_t TSequenceStep::LinesRoom(std::span<const std::string_view> runs) {
    return Stretch(runs).size() + kOverrun;
}

std::string_view TSequenceStep::Stretch(std::span<const std::string_view> runs) {
    if (runs.empty()) return {};
    const char* end = runs.back().data() + runs.back().size();
    return {runs.front().data(), static_cast<std::size_t>(end - runs.front().data())};
}

const char* TSequenceStep::FeedLines(std::span<const std::string_view> runs, char*& out) {
    if (method_ == emNcbiOptimized) {
        const char* endMarker = rule_.ApplyToLines(runs, kEndMarker, out);
        return endMarker == nullptr ? nullptr : endMarker + kEndMarker.size() + 1;
    }
    return FeedFilteredLines(Stretch(runs), out);
}

const char* TSequenceStep::FeedFilteredLines(std::string_view lines, char*& out) {
    // Only a line with a slash can be the end marker; the lines before it are filtered in one
    // pass with their line ends, and only the line with the slash is looked at by itself. The
    // LFs between runs count as empty lines here, which give nothing and end nothing.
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
            return lines.data() + lineEnd + 1;
        }
        lines.remove_prefix(lineEnd + 1);
    }
    out = PackBytes(dbSpacesDigitsAndLineFeeds, lines, out);
    return nullptr;
}

bool IsStartMarker(TExtractionMethod method, std::string_view line) {
    TStartMarkerTest test;
    test.Feed(line);
    return IsStartMarker(method, test.EndLine());
}

bool IsStartMarker(TExtractionMethod method, TOriginLine line) {
    return line == olNcbiMarker || (method == emIntelligent && line == olLooseMarker);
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
