// The chain file's write buffer, and its flush to the target.
#include "io/ChainWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "vectors/UpperCase.h"

TChainWriter::TChainWriter(std::size_t blockSize, std::size_t largestRoom)
    : blockSize_(blockSize == 0 ? 1 : blockSize),
      capacity_(std::max(blockSize_, largestRoom)),
      ownBuffer_(new char[capacity_]),
      buffer_(ownBuffer_.get()) {}

void TChainWriter::Attach(const TFileHandle& target) noexcept {
    flushed_ = 0;
    // A FASTA file is attached again for every record. A file is closed only after a flush, which
    // forgets the descriptor, so that another file opened under its number is looked at anew.
    if (&target == target_ && target.Descriptor() == targetDescriptor_) return;
    target_ = &target;
    targetDescriptor_ = target.Descriptor();
    // A regular file takes a write at once; a pipe or a device may wait for its reader, and
    // then the run's own thread waits, as it always has.
    struct stat info {};
    writesBehind_ =
        behind_ != nullptr && ::fstat(target.Descriptor(), &info) == 0 && S_ISREG(info.st_mode);
}

void TChainWriter::WriteBehind(std::size_t blocks) {
    auto behind = std::make_unique<TWriteBehind>(blocks, capacity_);
    if (collect_ == nullptr) {
        std::memcpy(behind->Buffer(), buffer_, used_);
        buffer_ = behind->Buffer();
    }
    behind_ = std::move(behind);
}

std::exception_ptr TChainWriter::Settle() noexcept {
    if (!behind_) return {};
    behind_->AwaitIdle();
    if (!behind_->Failed()) return {};
    const std::string_view unwritten = behind_->Unwritten();
    std::memcpy(ownBuffer_.get(), unwritten.data(), unwritten.size());
    buffer_ = ownBuffer_.get();
    used_ = unwritten.size();
    const TWriteBehind::TState& state = behind_->FailedState();
    flushed_ = state.Flushed + behind_->FailedWritten();
    width_ = state.Width;
    column_ = state.Column;
    if (tracked_ != nullptr) std::memcpy(tracked_, state.Tracked.data(), trackedSize_);
    std::exception_ptr failure = behind_->Failure();
    behind_.reset();
    writesBehind_ = false;
    return failure;
}

void TChainWriter::BreakLines(std::size_t width) noexcept {
    width_ = width;
    column_ = 0;
}

void TMappedPages::operator()(char* bytes) const noexcept { ::munmap(bytes, Length); }

void TChainMemory::Grow(std::size_t size, std::size_t kept) {
    if (size <= Capacity) return;
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size > std::numeric_limits<std::size_t>::max() - page) throw std::bad_alloc();
    const std::size_t length = (size + page - 1) / page * page;
#if defined(MREMAP_MAYMOVE)
    if (kept > 0) {
        void* moved = ::mremap(Bytes.get(), Bytes.get_deleter().Length, length, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) throw std::bad_alloc();
        static_cast<void>(Bytes.release());
        Bytes =
            std::unique_ptr<char, TMappedPages>(static_cast<char*>(moved), TMappedPages{length});
        Capacity = length;
        return;
    }
#endif
    void* mapped =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    std::unique_ptr<char, TMappedPages> grown(static_cast<char*>(mapped), TMappedPages{length});
    if (kept > 0) std::memcpy(grown.get(), Bytes.get(), kept);
    Bytes = std::move(grown);
    Capacity = length;
}

void TChainWriter::CollectInto(TChainMemory& memory) {
    if (collect_ != nullptr) {
        collect_->Size = used_;
    } else {
        // Nothing is handed to the writing thread while collecting: its blocks are written, or
        // their failure raised, before the buffer is left.
        Flush();
        collectedFrom_ = flushed_;
    }
    collect_ = &memory;
    memory.Size = 0;
    flushed_ = 0;
    used_ = 0;
    buffer_ = memory.Bytes.get();
}

void TChainWriter::EndCollecting() noexcept {
    if (collect_ == nullptr) return;
    collect_->Size = used_;
    collect_ = nullptr;
    targetDescriptor_ = -1;
    flushed_ = collectedFrom_;
    used_ = 0;
    buffer_ = behind_ ? behind_->Buffer() : ownBuffer_.get();
}

char* TChainWriter::Reserve(std::size_t size) {
    const std::size_t room = BrokenSize(size, width_);
    if (collect_ != nullptr) {
        if (collect_->Capacity - used_ < room) {
            collect_->Grow(std::max(2 * collect_->Capacity, used_ + room), used_);
            buffer_ = collect_->Bytes.get();
        }
        return buffer_ + used_;
    }
    if (used_ >= blockSize_ || capacity_ - used_ < room) Pass();
    return buffer_ + used_;
}

void TChainWriter::AwaitWritten() {
    if (std::exception_ptr failure = Settle()) std::rethrow_exception(failure);
}

void TChainWriter::Pass() {
    // Compressed output is made where it is committed, on the caller's thread.
    if (!writesBehind_ || deflater_ != nullptr) {
        Flush();
        return;
    }
    if (used_ == 0) return;
    TWriteBehind::TState state{flushed_, width_, column_, {}};
    if (tracked_ != nullptr) std::memcpy(state.Tracked.data(), tracked_, trackedSize_);
    buffer_ = behind_->HandOver(used_, *target_, state);
    flushed_ += used_;
    used_ = 0;
    // The failure of a block written meanwhile is this call's, as its flush would have failed.
    if (behind_->Failed()) std::rethrow_exception(Settle());
}

void TChainWriter::Commit(char* end) noexcept {
    if (discard_) return;
    char* begin = buffer_ + used_;
    auto length = static_cast<std::size_t>(end - begin);
    if (raise_) RaiseLetters({begin, length}, begin);
    for (const char watched : watched_) {
        seen_ = seen_ || std::memchr(begin, watched, length) != nullptr;
    }
    if (width_ != 0 && length > 0) {
        // An LF goes before every byte that would be the first past a full line; the bytes are
        // moved up from the back, each stretch once, so that none is overwritten unread.
        const std::size_t firstBreak = width_ - column_;  // bytes before the first LF
        const std::size_t breaks = length > firstBreak ? (length - firstBreak - 1) / width_ + 1 : 0;
        char* read = end;
        char* write = end + breaks;
        for (std::size_t left = breaks; left > 0; --left) {
            const std::size_t offset = firstBreak + (left - 1) * width_;  // where the LF goes
            const auto stretch = static_cast<std::size_t>(read - (begin + offset));
            write -= stretch;
            std::memmove(write, begin + offset, stretch);
            *--write = '\n';
            read = begin + offset;
        }
        column_ = breaks == 0 ? column_ + length : (length - firstBreak - 1) % width_ + 1;
        length += breaks;
    }
    used_ += length;
}

void TChainWriter::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), std::max<std::size_t>(capacity_ / 2, 1));
        char* room = Reserve(part);
        std::memcpy(room, bytes.data(), part);
        Commit(room + part);
        bytes.remove_prefix(part);
    }
}

void TChainWriter::Flush() {
    if (collect_ != nullptr) return;
    targetDescriptor_ = -1;
    if (std::exception_ptr failure = Settle()) std::rethrow_exception(failure);
    if (used_ == 0) return;
    std::string_view unwritten(buffer_, used_);
    if (deflater_ != nullptr) {
        // Once compressed, the bytes cannot be written again: a failure loses them.
        flushed_ += used_;
        used_ = 0;
        deflater_->Write(unwritten, *target_);
        return;
    }
    try {
        target_->WriteAll(unwritten);
    } catch (const EInOutError&) {
        // Keep only what is still unwritten, so that a later flush cannot write a byte twice.
        std::memmove(buffer_, unwritten.data(), unwritten.size());
        flushed_ += used_ - unwritten.size();
        used_ = unwritten.size();
        throw;
    }
    flushed_ += used_;
    used_ = 0;
}
