// Buffered writer of the protein chain file.
#pragma once

#include <cstddef>
#include <memory>

#include "FileHandle.h"

// The line steps write straight into the buffer: Reserve hands out room, Commit takes what was
// written, so no line is copied on its way to the file.
class TChainWriter {
  public:
    TChainWriter(const TFileHandle& target, std::size_t blockSize);

    // Returns room for at least `size` bytes, writing out the buffer first when it is too full.
    char* Reserve(std::size_t size);
    // Takes the bytes written into the room up to `end`.
    void Commit(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // Writes out everything buffered. Throws EInOutError when a write fails.
    void Flush();

  private:
    const TFileHandle& target_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};
