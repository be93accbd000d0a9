// The word a line begins with (a few letters, then a space, for which a TAB does as well),
// watched for over the pieces of the line.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/LineReader.h"

// Whether `c` is the `at`th byte of `word`, whose last byte is a space: a TAB stands for it.
bool FitsWord(std::string_view word, std::size_t at, char c) noexcept;

// Watches the pieces of a line from its start on for the word it may begin with, holding back
// what might still be the word. The bytes held back are the word's own, so none are copied.
class TLineWordWatch {
  public:
    enum TVerdict {
        wvUndecided,  // every byte so far fits the word: nothing of the line may go on yet
        wvOther,      // the line begins with no word
        wvWord,       // the line begins with the word
    };

    // `wordOf` gives the word a line beginning with the byte `first` may begin with, empty when
    // none may; with `lineEndForSpace`, a line that ends where the word's space would come
    // begins with the word too.
    TLineWordWatch(std::string_view (*wordOf)(char first), bool lineEndForSpace) noexcept
        : wordOf_(wordOf), lineEndForSpace_(lineEndForSpace) {}

    // Looks at the next piece of the current line; once the verdict is wvOther it stays so until
    // EndLine, and the piece need not be looked at.
    TVerdict Look(const TLinePiece& piece);
    // The bytes of earlier pieces held back, which belong before the piece that decided.
    std::string_view HeldBefore() const noexcept { return word_.substr(0, matched_ - taken_); }
    // After wvWord: the whole word (with a space for a TAB after it) and the rest of the
    // deciding piece.
    std::string_view Word() const noexcept { return word_; }
    std::string_view Rest(const TLinePiece& piece) const noexcept {
        return piece.Bytes.substr(taken_);
    }
    bool Deciding() const noexcept { return !decided_; }
    void EndLine() noexcept;

  private:
    std::string_view (*wordOf_)(char first);
    bool lineEndForSpace_;
    std::string_view word_;
    std::size_t matched_ = 0;  // bytes of the word the line has begun with
    std::size_t taken_ = 0;    // of them, in the piece looked at last
    bool decided_ = false;
};
