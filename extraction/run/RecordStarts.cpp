// Finding the first line of a record inside a sequence section.
#include "run/RecordStarts.h"

#include <bit>
#include <cstdint>

#include "vectors/ByteScan.h"

namespace {

constexpr std::string_view kLocus = "LOCUS ";
constexpr std::string_view kId = "ID ";

// The word that a line beginning with `first` may begin; empty when none.
std::string_view WordOf(char first) {
    if (first == 'L') return kLocus;
    if (first == 'I') return kId;
    return {};
}

}  // namespace

const char* FindRecordStart(std::span<const std::string_view> runs) {
    if (runs.empty()) return nullptr;
    // What lies between two runs is LF bytes only, so the runs are read as one stretch, which
    // ends in a LF. A line starts at its first byte and after every LF; sequence lines begin with
    // spaces or numbers, so the byte after a LF is all that is looked at, once a line.
    const char* begin = runs.front().data();
    const char* end = runs.back().data() + runs.back().size();
    const auto beginsRecord = [end](const char* lineStart) {
        const char first = *lineStart;
        return (first == 'L' || first == 'I') &&
               std::string_view(lineStart, static_cast<std::size_t>(end - lineStart))
                   .starts_with(WordOf(first));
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

TRecordStartWatch::TVerdict TRecordStartWatch::Look(const TLinePiece& piece) {
    if (decided_) return rvOther;
    const std::string_view bytes = piece.Bytes;
    if (matched_ == 0 && !bytes.empty()) word_ = WordOf(bytes.front());
    taken_ = 0;
    while (taken_ < bytes.size() && matched_ < word_.size() && bytes[taken_] == word_[matched_]) {
        ++taken_;
        ++matched_;
    }
    if (!word_.empty() && matched_ == word_.size()) return rvRecordStart;
    if (taken_ < bytes.size() || piece.EndsLine) {
        decided_ = true;
        return rvOther;
    }
    return rvUndecided;
}

void TRecordStartWatch::EndLine() noexcept {
    word_ = {};
    matched_ = 0;
    taken_ = 0;
    decided_ = false;
}
