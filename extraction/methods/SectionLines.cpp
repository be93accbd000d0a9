// The start-marker test.
#include "methods/SectionLines.h"

namespace {

constexpr std::string_view kOrigin = "ORIGIN";
constexpr std::string_view kSequenceHeader = "SQ";
constexpr std::uint64_t kColumnMarkerLength = 12;  // "ORIGIN" and six spaces

}  // namespace

void TStartMarkerTest::Feed(std::string_view piece) {
    if (piece.empty()) return;
    if (length_ == 0) {
        const char first = piece.front();
        word_ = first == 'S' ? kSequenceHeader : first == '/' ? kEndMarker : kOrigin;
    }
    if (fitting_ == length_) {
        for (const char c : piece) {
            // After ORIGIN or SQ a TAB separates the word as a space does; after "//" it does
            // not, as the filter's end marker keeps it.
            const bool fits = fitting_ < word_.size()
                                  ? c == word_[fitting_]
                                  : c == ' ' || (c == '\t' && word_ != kEndMarker);
            if (!fits) break;
            tabbed_ = tabbed_ || c == '\t';
            ++fitting_;
        }
    }
    length_ += piece.size();
}

TOriginLine TStartMarkerTest::EndLine() {
    TOriginLine line = olOther;
    if (!word_.empty() && fitting_ >= word_.size()) {
        // The word stands alone when spaces or the line's end follow it.
        const bool wordAlone = fitting_ > word_.size() || fitting_ == length_;
        if (word_ == kSequenceHeader) {
            line = wordAlone ? olSequenceHeader : olOther;
        } else if (word_ == kEndMarker) {
            line = fitting_ == length_ ? olRecordEnd : olOther;
        } else if (fitting_ < length_ || tabbed_) {
            // Only the record-layout method takes ORIGIN with text or a TAB after it.
            line = wordAlone ? olOriginText : olOriginPrefix;
        } else {
            line = length_ == kColumnMarkerLength ? olNcbiMarker : olLooseMarker;
        }
    }
    length_ = 0;
    fitting_ = 0;
    tabbed_ = false;
    word_ = {};
    return line;
}
