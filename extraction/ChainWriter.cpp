// TChainWriter: the buffer that the line steps write into, and its flush to the target.
#include "ChainWriter.h"

#include <cstring>
#include <string_view>

#include "Errors.h"

TChainWriter::TChainWriter(const TFileHandle& target, std::size_t blockSize)
    : target_(target), capacity_(blockSize == 0 ? 1 : blockSize), buffer_(new char[capacity_]) {}

char* TChainWriter::Reserve(std::size_t size) {
    if (capacity_ - used_ < size) {
        Flush();
        if (capacity_ < size) {
            buffer_.reset(new char[size]);
            capacity_ = size;
        }
    }
    return buffer_.get() + used_;
}

void TChainWriter::Flush() {
    std::string_view unwritten(buffer_.get(), used_);
    try {
        target_.WriteAll(unwritten);
    } catch (const EInOutError&) {
        // Keep only what is still unwritten, so that a later flush cannot write a byte twice.
        std::memmove(buffer_.get(), unwritten.data(), unwritten.size());
        used_ = unwritten.size();
        throw;
    }
    used_ = 0;
}
