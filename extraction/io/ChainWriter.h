// Buffered writer of the protein chain file, and of the chains in a FASTA file.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "io/Deflater.h"
#include "io/FileHandle.h"

// The line steps write straight into the buffer: Reserve hands out room, Commit takes what was
// written, so no line is copied on its way to the file. The buffer is allocated once, before the
// target exists, and never grows: a run that runs out of memory fails before it has changed the
// target.
class TChainWriter {
  public:
    // Writes out about `blockSize` bytes at a time. `largestRoom` is the largest room that
    // Reserve is asked for, with the LF bytes that breaking it into lines adds.
    TChainWriter(std::size_t blockSize, std::size_t largestRoom);

    // Writes to `target` from now on.
    void Attach(const TFileHandle& target) noexcept {
        target_ = &target;
        flushed_ = 0;
    }
    // Writes out through `deflater` from now on; nullptr writes the bytes as they are.
    void Compress(TDeflater* deflater) noexcept { deflater_ = deflater; }
    // How many bytes have been committed since the target was attached, written out or not.
    std::size_t Position() const noexcept { return flushed_ + used_; }
    // How many of them have been written out.
    std::size_t Flushed() const noexcept { return flushed_; }
    // Forgets what was committed from `position` on (at least Flushed(): only what is still
    // buffered can be forgotten).
    void DropFrom(std::size_t position) noexcept { used_ = position - flushed_; }

    // The room `size` bytes take once broken into lines of `width` bytes (0: not broken): an LF
    // more for every line they begin.
    static constexpr std::size_t BrokenSize(std::size_t size, std::size_t width) noexcept {
        return width == 0 ? size : size + size / width + 1;
    }

    // Breaks what is committed from now on into lines of `width` bytes, each ending in LF, when
    // `width` is not 0; 0 stops breaking. The count of bytes on the current line starts at 0.
    void BreakLines(std::size_t width) noexcept;
    // Drops what is committed from now on, when `discard` is set: the bytes of a record that is
    // read but not written.
    void Discard(bool discard) noexcept { discard_ = discard; }
    // Writes the letters a to z committed from now on in upper case, when `raise` is set.
    void RaiseCase(bool raise) noexcept { raise_ = raise; }
    // Notes from now on whether a committed byte is one of `bytes` (none: notes nothing); the note
    // starts clear.
    void WatchFor(std::string_view bytes) noexcept {
        watched_ = bytes;
        seen_ = false;
    }
    // Whether a byte watched for has been committed since WatchFor.
    bool Seen() const noexcept { return seen_; }
    // Whether bytes have been committed since breaking began that no LF has ended yet.
    bool InLine() const noexcept { return column_ > 0; }

    // Returns room for `size` bytes, writing out the buffer first when it is too full.
    char* Reserve(std::size_t size);
    // Takes the bytes written into the room up to `end`.
    void Commit(char* end) noexcept;
    // Reserves and commits `bytes`, in parts when they do not fit at once.
    void Append(std::string_view bytes);
    // Writes out everything buffered. Throws EInOutError when a write fails.
    void Flush();

  private:
    const TFileHandle* target_ = nullptr;
    TDeflater* deflater_ = nullptr;
    std::size_t blockSize_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t flushed_ = 0;  // written out to the target since it was attached
    std::size_t width_ = 0;    // of the lines the committed bytes are broken into; 0: none
    std::size_t column_ = 0;   // bytes on the current line
    bool raise_ = false;       // letters are committed in upper case
    bool discard_ = false;     // what is committed is dropped
    std::string_view watched_;
    bool seen_ = false;
};
