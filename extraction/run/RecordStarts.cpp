// Finding the first line of a record inside a sequence section.
#include "run/RecordStarts.h"

#include <bit>
#include <cstdint>

#include "run/LineWords.h"
#include "vectors/ByteScan.h"

namespace {

constexpr std::string_view kLocus = "LOCUS ";
constexpr std::string_view kId = "ID ";

}  // namespace

std::string_view RecordWordOf(char first) noexcept {
    if (first == 'L') return kLocus;
    if (first == 'I') return kId;
    return {};
}

const char* FindRecordStart(std::span<const std::string_view> runs) {
    if (runs.empty()) return nullptr;
    // What lies between two runs is LF bytes only, so the runs are read as one stretch, which
    // ends in a LF. A line starts at its first byte and after every LF; sequence lines begin with
    // spaces or numbers, so the byte after a LF is all that is looked at, once a line.
    const char* begin = runs.front().data();
    const char* end = runs.back().data() + runs.back().size();
    const auto beginsRecord = [end](const char* lineStart) {
        const char first = *lineStart;
        if (first != 'L' && first != 'I') return false;
        const std::string_view word = RecordWordOf(first);
        const std::string_view line(lineStart, static_cast<std::size_t>(end - lineStart));
        return line.size() >= word.size() && line.starts_with(word.substr(0, word.size() - 1)) &&
               FitsWord(word, word.size() - 1, line[word.size() - 1]);
    };
    if (beginsRecord(begin)) return begin;
    for (const char* scanned = begin; scanned < end; scanned += 64) {
        for (std::uint64_t lineFeeds = ByteMask(scanned, '\n'); lineFeeds != 0;
             lineFeeds &= lineFeeds - 1) {
            const char* lineStart = scanned + std::countr_zero(lineFeeds) + 1;
            if (lineStart >= end) return nullptr;
            if (beginsRecord(lineStart)) return lineStart;
        }
    }
    return nullptr;
}
