// The watch for the word a line begins with.
#include "run/LineWords.h"

bool FitsWord(std::string_view word, std::size_t at, char c) noexcept {
    return c == word[at] || (at + 1 == word.size() && c == '\t');
}

TLineWordWatch::TVerdict TLineWordWatch::Look(const TLinePiece& piece) {
    if (decided_) return wvOther;
    const std::string_view bytes = piece.Bytes;
    if (matched_ == 0 && !bytes.empty()) word_ = wordOf_(bytes.front());
    taken_ = 0;
    while (taken_ < bytes.size() && matched_ < word_.size() &&
           FitsWord(word_, matched_, bytes[taken_])) {
        ++taken_;
        ++matched_;
    }
    if (!word_.empty() && matched_ == word_.size()) return wvWord;
    if (lineEndForSpace_ && !word_.empty() && matched_ + 1 == word_.size() &&
        taken_ == bytes.size() && piece.EndsLine) {
        return wvWord;
    }
    if (taken_ < bytes.size() || piece.EndsLine) {
        decided_ = true;
        return wvOther;
    }
    return wvUndecided;
}

void TLineWordWatch::EndLine() noexcept {
    word_ = {};
    matched_ = 0;
    taken_ = 0;
    decided_ = false;
}
