// A gzip member compressed in blocks side by side, written in order.
#include "io/GzipDeflater.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include <zlib.h>

#include "io/StageThreads.h"

namespace {

// A member's header as `gzip -1 -n` writes it: deflate, no name, no time, the fastest level, Unix.
constexpr std::string_view kHeader{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\x03", 10};
constexpr std::size_t kTrailer = 8;

void PutLittleEndian(char* at, std::uint32_t value) noexcept {
    for (int byte = 0; byte < 4; ++byte) at[byte] = static_cast<char>(value >> (8 * byte));
}

}  // namespace

TGzipDeflater::TSlot TGzipDeflater::MakeSlot() {
    TSlot slot;
    slot.Input.reset(new char[kDictionary + kBlock]);
    slot.Output.reset(new char[kHeader.size() + TBlockCompressor::Room(kBlock) + kTrailer]);
    return slot;
}

TGzipDeflater::TGzipDeflater(TBlockCompressorFactory make, unsigned workers)
    : make_(make), workers_(workers), ownCompressor_(make()) {
    slots_.push_back(MakeSlot());
}

TGzipDeflater::~TGzipDeflater() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TGzipDeflater::CompressSlot(TSlot& slot, TBlockCompressor& compressor) noexcept {
    try {
        const std::string_view input(slot.Input.get() + kDictionary, slot.Size);
        const std::string_view dictionary(input.data() - slot.Dictionary, slot.Dictionary);
        slot.Compressed =
            compressor.Compress(dictionary, input, slot.Last, slot.Output.get() + kHeader.size());
        slot.Crc = compressor.Crc32(input);
    } catch (...) {
        slot.Failure = std::current_exception();
    }
}

void TGzipDeflater::Work(TBlockCompressor& compressor) {
    std::unique_lock lock(mutex_);
    while (true) {
        work_.wait(lock, [&] { return stop_ || waiting_ > 0; });
        if (stop_) return;
        TSlot& slot = slots_[takeAt_];
        takeAt_ = (takeAt_ + 1) % slots_.size();
        --waiting_;
        lock.unlock();
        CompressSlot(slot, compressor);
        lock.lock();
        slot.Done = true;
        done_.notify_all();
    }
}

void TGzipDeflater::StartWorkers() noexcept {
    startTried_ = true;
    if (workers_ == 0) return;
    try {
        // Two blocks a thread and one being filled: a thread that is done has the next block at
        // hand while the oldest waits to be written, also when the system delays one of them.
        std::vector<TSlot> slots;
        for (unsigned slot = 0; slot < 2 * workers_ + 1; ++slot) slots.push_back(MakeSlot());
        std::vector<std::unique_ptr<TBlockCompressor>> compressors;
        for (unsigned worker = 0; worker < workers_; ++worker) compressors.push_back(make_());
        slots_.reserve(slots_.size() + slots.size());
        threads_.reserve(workers_);
        for (TSlot& slot : slots) slots_.push_back(std::move(slot));
        compressors_ = std::move(compressors);
        takeAt_ = filling_;
        for (const std::unique_ptr<TBlockCompressor>& compressor : compressors_) {
            threads_.push_back(StartStageThread([this, &compressor] { Work(*compressor); }));
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    // The slots stay and serve the caller's thread as well; without a thread nothing else
    // would take a block.
    if (threads_.empty()) compressors_.clear();
}

void TGzipDeflater::Write(std::string_view bytes, const TFileHandle& target) {
    try {
        while (!bytes.empty()) {
            TSlot& slot = slots_[filling_];
            const std::size_t part = std::min(bytes.size(), kBlock - slot.Size);
            std::memcpy(slot.Input.get() + kDictionary + slot.Size, bytes.data(), part);
            slot.Size += part;
            bytes.remove_prefix(part);
            if (slot.Size == kBlock) Submit(false, target);
        }
    } catch (...) {
        Abandon();
        throw;
    }
}

void TGzipDeflater::Finish(const TFileHandle& target) {
    try {
        Submit(true, target);
        WriteBlocks(target, true);
    } catch (...) {
        Abandon();
        throw;
    }
    BeginMember();
}

void TGzipDeflater::Submit(bool last, const TFileHandle& target) {
    if (!last && !startTried_) StartWorkers();
    const std::size_t index = filling_;
    TSlot& slot = slots_[index];
    slot.Last = last;
    slot.Done = false;
    slot.Failure = nullptr;
    ++submitted_;
    if (threads_.empty()) {
        CompressSlot(slot, *ownCompressor_);
        slot.Done = true;
    } else {
        {
            const std::lock_guard lock(mutex_);
            ++waiting_;
        }
        work_.notify_one();
    }
    filling_ = (filling_ + 1) % slots_.size();
    WriteBlocks(target, false);
    if (last) return;
    // The next block's dictionary: the last 32 KiB before it, of this block and the ones before.
    TSlot& next = slots_[filling_];
    const std::size_t dictionary = std::min(kDictionary, slot.Dictionary + slot.Size);
    std::memmove(next.Input.get() + kDictionary - dictionary,
                 slot.Input.get() + kDictionary + slot.Size - dictionary, dictionary);
    next.Dictionary = dictionary;
    next.Size = 0;
}

void TGzipDeflater::WriteBlocks(const TFileHandle& target, bool all) {
    while (submitted_ > 0) {
        TSlot& slot = slots_[oldest_];
        const bool needed = all || submitted_ == slots_.size();
        {
            std::unique_lock lock(mutex_);
            if (needed) {
                done_.wait(lock, [&] { return slot.Done; });
            } else if (!slot.Done) {
                return;
            }
        }
        if (slot.Failure) std::rethrow_exception(slot.Failure);
        WriteSlot(slot, target);
        oldest_ = (oldest_ + 1) % slots_.size();
        --submitted_;
    }
}

void TGzipDeflater::WriteSlot(TSlot& slot, const TFileHandle& target) {
    char* begin = slot.Output.get() + kHeader.size();
    char* end = begin + slot.Compressed;
    if (!begun_) {
        begin -= kHeader.size();
        std::memcpy(begin, kHeader.data(), kHeader.size());
    }
    crc_ =
        static_cast<std::uint32_t>(crc32_combine(crc_, slot.Crc, static_cast<z_off_t>(slot.Size)));
    length_ += slot.Size;
    if (slot.Last) {
        PutLittleEndian(end, crc_);
        PutLittleEndian(end + 4, static_cast<std::uint32_t>(length_));
        end += kTrailer;
    }
    // Once this write is tried, the member has its header, whatever becomes of it.
    begun_ = true;
    std::string_view bytes(begin, static_cast<std::size_t>(end - begin));
    target.WriteAll(bytes);
}

void TGzipDeflater::Abandon() noexcept {
    if (!threads_.empty()) {
        std::unique_lock lock(mutex_);
        for (; submitted_ > 0; --submitted_) {
            TSlot& slot = slots_[oldest_];
            done_.wait(lock, [&] { return slot.Done; });
            oldest_ = (oldest_ + 1) % slots_.size();
        }
    }
    submitted_ = 0;
    oldest_ = filling_;
    BeginMember();
}

void TGzipDeflater::BeginMember() noexcept {
    TSlot& slot = slots_[filling_];
    slot.Dictionary = 0;
    slot.Size = 0;
    begun_ = false;
    crc_ = 0;
    length_ = 0;
}
