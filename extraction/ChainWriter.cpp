// The chain file's write buffer.
#include "ChainWriter.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "Errors.h"

TChainWriter::TChainWriter(std::size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), buffer_(new char[capacity_]) {}

char* TChainWriter::Reserve(std::size_t size) {
    if (capacity_ - used_ < size) Flush();
    return buffer_.get() + used_;
}

void TChainWriter::Flush() {
    const char* next = buffer_.get();
    std::size_t left = used_;
    while (left > 0) {
        const ssize_t count = ::write(descriptor_, next, left);
        if (count <= 0) {
            if (count < 0 && errno == EINTR) continue;
            // Keep only what is still unwritten, so that a later flush cannot write a byte twice.
            const int error = count < 0 ? errno : ENOSPC;
            std::memmove(buffer_.get(), next, left);
            used_ = left;
            ThrowSystemError(error, {}, frTarget);
        }
        next += count;
        left -= static_cast<std::size_t>(count);
    }
    used_ = 0;
}
