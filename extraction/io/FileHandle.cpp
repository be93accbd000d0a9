// TFileHandle: a descriptor closed on every path, its reads and writes retried after EINTR.
#include "io/FileHandle.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

#include "Errors.h"
#include "Interruption.h"

namespace {

// Repeats a system call for as long as a signal interrupts it before it has moved a byte. A stop
// asked for is looked at before every call, the first and each one after an interruption: a read
// of a pipe or a write to one may wait for ever.
template <typename TCall>
ssize_t RetryInterrupted(TCall call) {
    ssize_t result = 0;
    do {
        CheckInterruption();
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

TFileHandle::TFileHandle(TFileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), role_(other.role_) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        role_ = other.role_;
    }
    return *this;
}

TFileHandle::~TFileHandle() {
    if (IsOpen()) ::close(descriptor_);
}

std::size_t TFileHandle::ReadSome(char* buffer, std::size_t size) const {
    const ssize_t count = RetryInterrupted([&] { return ::read(descriptor_, buffer, size); });
    if (count < 0) ThrowSystemError(errno, role_);
    return static_cast<std::size_t>(count);
}

void TFileHandle::WriteAll(std::string_view& bytes) const {
    while (!bytes.empty()) {
        const ssize_t count =
            RetryInterrupted([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
        if (count < 0) ThrowSystemError(errno, role_);
        if (count == 0) ThrowSystemError(ENOSPC, role_);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void TFileHandle::Close() {
    // close() is not retried after EINTR: on Linux the descriptor is released either way, and a
    // second close could hit a descriptor that another thread has opened meanwhile. It is still a
    // failure: the file system was interrupted while it finished the file.
    if (::close(std::exchange(descriptor_, -1)) != 0) ThrowSystemError(errno, role_);
}
