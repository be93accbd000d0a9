// The lines that begin a record ("LOCUS" for GenBank, "ID" for EMBL and UniProtKB, followed by a
// space or a TAB), found in a sequence section whose end marker is missing: in blocks of whole
// lines and piece by piece.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "io/LineReader.h"

// Returns the start of the first line among `runs` (as TLineReader::NextLines delivers them,
// kOverrun readable bytes after the last) that begins a record, or nullptr.
const char* FindRecordStart(std::span<const std::string_view> runs);

// Watches the pieces of a line from its start on for the words that begin a record, holding back
// what might still be one. The bytes held back are the word's own, so none are copied.
class TRecordStartWatch {
  public:
    enum TVerdict {
        rvUndecided,    // every byte so far fits a word: nothing of the line may go on yet
        rvOther,        // the line begins no record
        rvRecordStart,  // the line begins a record
    };

    // Looks at the next piece of the current line; once the verdict is rvOther it stays so until
    // EndLine, and the piece need not be looked at.
    TVerdict Look(const TLinePiece& piece);
    // The bytes of earlier pieces held back, which belong before the piece that decided.
    std::string_view HeldBefore() const noexcept { return word_.substr(0, matched_ - taken_); }
    // After rvRecordStart: the whole word (with a space for a TAB after it) and the rest of the
    // deciding piece.
    std::string_view Word() const noexcept { return word_; }
    std::string_view Rest(const TLinePiece& piece) const noexcept {
        return piece.Bytes.substr(taken_);
    }
    bool Deciding() const noexcept { return !decided_; }
    void EndLine() noexcept;

  private:
    std::string_view word_;
    std::size_t matched_ = 0;  // bytes of the word the line has begun with
    std::size_t taken_ = 0;    // of them, in the piece looked at last
    bool decided_ = false;
};
