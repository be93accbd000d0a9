// The character filter, for pieces of a line and for blocks of whole lines.
#include "methods/FilterMethod.h"

#include <algorithm>

#include "vectors/PackBytes.h"

void TFilterStep::Feed(std::string_view piece, char*& out) {
    if (decided_) {
        out = PackBytes(dbSpacesAndDigits, piece, out);
        return;
    }
    char* begin = out;
    char* end = PackBytes(dbSpacesAndDigits, piece, std::copy(held_, held_ + heldLength_, begin));
    const auto length = static_cast<std::size_t>(end - begin);
    if (length <= kEndMarker.size()) {
        std::copy(begin, end, held_);
        heldLength_ = length;
    } else {
        decided_ = true;
        out = end;
    }
}

bool TFilterStep::EndLine(char*& out) {
    bool isEndMarker = false;
    if (!decided_) {
        const std::string_view held(held_, heldLength_);
        isEndMarker = held == kEndMarker;
        if (!isEndMarker) out = std::copy(held.begin(), held.end(), out);
    }
    heldLength_ = 0;
    decided_ = false;
    return isEndMarker;
}

const char* TFilterStep::FeedLines(std::span<const std::string_view> runs, char*& out) {
    return Lines<true>(runs, out);
}

const char* TFilterStep::PassLines(std::span<const std::string_view> runs, char* room) {
    return Lines<false>(runs, room);
}

template <bool Keep>
const char* TFilterStep::Lines(std::span<const std::string_view> runs, char*& out) {
    // Only a line with a slash can be the end marker; the lines before it are filtered in one
    // pass with their line ends, and only the line with the slash is looked at by itself. The
    // LFs between runs count as empty lines here, which give nothing and end nothing.
    std::string_view lines = StretchOf(runs);
    while (!lines.empty()) {
        const std::size_t slash = lines.find('/');
        if (slash == std::string_view::npos) break;
        const std::size_t lineStart = lines.rfind('\n', slash) + 1;  // npos + 1 is 0
        const std::size_t lineEnd = lines.find('\n', slash);
        if constexpr (Keep) {
            out = PackBytes(dbSpacesDigitsAndLineFeeds, lines.substr(0, lineStart), out);
        }
        char* lineOut = out;
        out = PackBytes(dbSpacesAndDigits, lines.substr(lineStart, lineEnd - lineStart), out);
        const bool isEndMarker =
            std::string_view(lineOut, static_cast<std::size_t>(out - lineOut)) == kEndMarker;
        if (isEndMarker || !Keep) out = lineOut;
        if (isEndMarker) return lines.data() + lineEnd + 1;
        lines.remove_prefix(lineEnd + 1);
    }
    if constexpr (Keep) out = PackBytes(dbSpacesDigitsAndLineFeeds, lines, out);
    return nullptr;
}
