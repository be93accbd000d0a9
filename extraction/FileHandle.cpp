#include "FileHandle.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

#include "Errors.h"

TFileHandle::TFileHandle(TFileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

TFileHandle::~TFileHandle() {
    if (IsOpen()) ::close(descriptor_);
}

void TFileHandle::Close() {
    // close() is not retried after EINTR: on Linux the descriptor is released either way, and a
    // second close could hit a descriptor that another thread has opened meanwhile. It is still a
    // failure: the file system was interrupted while it finished the file.
    if (::close(std::exchange(descriptor_, -1)) != 0) ThrowSystemError(errno);
}
