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
    // What lies between two runs is LF bytes only, so the runs are read as one stretch.
    const char* begin = runs.front().data();
    const char* end = runs.back().data() + runs.back().size();
    // Only a line that starts with 'L' or 'I' is looked at, and sequence lines begin with spaces
    // or numbers: a line start is the stretch's first byte or one after a LF.
    std::uint64_t afterLineFeed = 1;
    for (const char* scanned = begin; scanned < end; scanned += 64) {
        const std::uint64_t lineFeeds = ByteMask(scanned, '\n');
        std::uint64_t found =
            (ByteMask(scanned, 'L') | ByteMask(scanned, 'I')) & ((lineFeeds << 1) | afterLineFeed);
        afterLineFeed = lineFeeds >> 63;
        for (; found != 0; found &= found - 1) {
            const char* at = scanned + std::countr_zero(found);
            if (at >= end) return nullptr;
            const std::string_view rest(at, static_cast<std::size_t>(end - at));
            if (rest.starts_with(WordOf(*at))) return at;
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
