// Move-only owner of one file descriptor, with the reads and writes that retry after EINTR.
#pragma once

#include <cstddef>
#include <string_view>

#include "Errors.h"

// Its failures are thrown as failures of the file in the role it was opened for.
class TFileHandle {
  public:
    TFileHandle() noexcept = default;
    explicit TFileHandle(int descriptor, TFileRole role = frUnknown) noexcept
        : descriptor_(descriptor), role_(role) {}
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    // Closes a descriptor that is still open; a failure there cannot be reported any more.
    ~TFileHandle();

    int Descriptor() const noexcept { return descriptor_; }
    bool IsOpen() const noexcept { return descriptor_ >= 0; }
    TFileRole Role() const noexcept { return role_; }

    // Reads at most `size` bytes into `buffer`; returns how many arrived, 0 at the end of the
    // file. Throws EInOutError when the read fails, EInterrupted when the runs were asked to
    // stop (before the read, or while it waited).
    std::size_t ReadSome(char* buffer, std::size_t size) const;

    // Writes all of `bytes`, carrying on after short writes, and takes what has been written off
    // the front of `bytes`, so that after a failure it holds exactly what is still unwritten.
    // Throws EInOutError when a write fails; a write that takes nothing counts as a full disk.
    // EInterrupted when the runs were asked to stop, as for a read.
    void WriteAll(std::string_view& bytes) const;

    // Closes the descriptor. Throws EInOutError when the system reports a failure, which for a
    // file just written can mean that its data never reached the disk.
    void Close();

  private:
    int descriptor_ = -1;
    TFileRole role_ = frUnknown;
};
