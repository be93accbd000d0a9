// TLineReader: the buffer, its refills and where each line ends.
#include "LineReader.h"

#include <cstring>

#include "CarriageReturns.h"

// Hands out views into one buffer, pieces of a line from Next or whole lines from NextLines, which
// share one cursor. Refill overwrites the buffer only once the cursor has reached its end, so no
// unread byte is lost. A block size of 0 becomes 1, because an empty read counts as the end of the
// file.
TLineReader::TLineReader(const TFileHandle& source, std::size_t blockSize)
    : source_(source),
      blockSize_(blockSize == 0 ? 1 : blockSize),
      buffer_(new char[blockSize_ + kOverrun]()),
      cursor_(buffer_.get()),
      end_(buffer_.get()) {}

bool TLineReader::Refill() {
    if (atEnd_) return false;
    const std::size_t count = source_.ReadSome(buffer_.get(), blockSize_);
    atEnd_ = count == 0;
    cursor_ = buffer_.get();
    end_ = cursor_ + count;
    return !atEnd_;
}

bool TLineReader::Next(TLinePiece& piece) {
    while (cursor_ == end_) {
        if (Refill()) continue;
        // A source that is just "AB" without LF gives the piece "AB", then an empty one that ends
        // the line, then false.
        if (!inLine_) return false;
        inLine_ = false;
        piece = {{}, true};
        return true;
    }
    char* begin = cursor_;
    auto* newline =
        static_cast<char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end_ - begin)));
    char* stop = newline != nullptr ? newline : end_;
    cursor_ = newline != nullptr ? newline + 1 : end_;
    inLine_ = newline == nullptr;
    piece = {{begin, DropCarriageReturns(begin, stop)}, newline != nullptr};
    return true;
}

bool TLineReader::NextLines(std::span<char>& lines) {
    if (inLine_ || (cursor_ == end_ && !Refill())) return false;
    auto* lastNewline =
        static_cast<char*>(::memrchr(cursor_, '\n', static_cast<std::size_t>(end_ - cursor_)));
    if (lastNewline == nullptr) return false;
    // With "AB\nCD\nEF" in the buffer, six bytes go out and "EF" waits for Next.
    lines = {cursor_, static_cast<std::size_t>(lastNewline + 1 - cursor_)};
    cursor_ = lastNewline + 1;
    return true;
}
