// Buffered reader that splits a file into lines, delivering long lines piece by piece.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "FileHandle.h"
#include "Overrun.h"

// A stretch of one line. Bytes point into the reader's buffer and stay valid until the next read.
struct TLinePiece {
    std::string_view Bytes;
    bool EndsLine = false;  // the line ends after these bytes
};

// Lines end at LF; CR LF ends a line too, and a CR elsewhere is dropped, so no byte of a piece
// is ever a CR or LF. A line longer than the buffer arrives in several pieces, so memory does not
// grow with the length of a line. A last line without LF still ends, with an empty last piece.
class TLineReader {
  public:
    TLineReader(const TFileHandle& source, std::size_t blockSize);

    // Delivers the next piece; returns false at the end of the file, and on every call after.
    // Throws EInOutError when a read fails.
    bool Next(TLinePiece& piece);

    // Delivers, when the reader stands at the start of a line, all whole lines that the buffer
    // holds, each with its LF, and still with their CR bytes, which the line steps drop where
    // they meet them: that saves a pass over every block. kOverrun readable bytes follow the
    // lines, and the caller may change them in place. Returns false, delivering nothing, when
    // there is no whole line at hand: then Next goes on.
    bool NextLines(std::span<char>& lines);

  private:
    bool Refill();

    const TFileHandle& source_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> buffer_;
    char* cursor_;
    char* end_;
    bool inLine_ = false;  // the last piece delivered did not end its line
    bool atEnd_ = false;
};
