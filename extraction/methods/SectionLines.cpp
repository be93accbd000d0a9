// The start-marker test.
#include "methods/SectionLines.h"

namespace {

constexpr std::string_view kOrigin = "ORIGIN";
constexpr std::uint64_t kColumnMarkerLength = 12;  // "ORIGIN" and six spaces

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
