// Buffered writer of the protein chain file.
#pragma once

#include <cstddef>
#include <memory>

#include "FileHandle.h"

// The line steps write straight into the buffer: Reserve hands out room, Commit takes what was
// written, so no line is copied on its way to the file. The buffer is allocated once, before the
// target exists, and never grows: a run that runs out of memory fails before it has changed the
// target.
class TChainWriter {
  public:
    // `capacity` must hold the largest room that Reserve is asked for.
    explicit TChainWriter(std::size_t capacity);

    // Writes to `target` from now on.
    void Attach(const TFileHandle& target) noexcept { descriptor_ = target.Descriptor(); }

    // Returns room for `size` bytes (at most the capacity), writing out the buffer first when it
    // is too full.
    char* Reserve(std::size_t size);
    // Takes the bytes written into the room up to `end`.
    void Commit(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // Writes out everything buffered. Throws EInOutError when a write fails.
    void Flush();

  private:
    int descriptor_ = -1;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};
