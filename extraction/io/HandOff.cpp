// THandOff: the two counts of a ring of slots between two threads, and the waits on them.
#include "io/HandOff.h"

void THandOff::Advance(std::atomic<std::uint32_t>& count) noexcept {
    // Only one thread advances a count; the other may set its stop bit meanwhile.
    std::uint32_t value = count.load(std::memory_order_relaxed);
    while (!count.compare_exchange_weak(value, (value & kStopped) | ((value + 1) & kCount),
                                        std::memory_order_release, std::memory_order_relaxed)) {
    }
    count.notify_one();
}

bool THandOff::AwaitEmpty(std::size_t& slot) noexcept {
    const std::uint32_t filled = filled_.load(std::memory_order_relaxed) & kCount;
    for (;;) {
        const std::uint32_t emptied = emptied_.load(std::memory_order_acquire);
        if ((emptied & kStopped) != 0) return false;
        if (((filled - emptied) & kCount) < slots_) break;
        emptied_.wait(emptied, std::memory_order_acquire);
    }
    slot = filled % slots_;
    return true;
}

void THandOff::Filled() noexcept { Advance(filled_); }

bool THandOff::AwaitFilled(std::size_t& slot) noexcept {
    const std::uint32_t emptied = emptied_.load(std::memory_order_relaxed) & kCount;
    for (;;) {
        const std::uint32_t filled = filled_.load(std::memory_order_acquire);
        if ((filled & kCount) != emptied) break;
        if ((filled & kStopped) != 0) return false;
        filled_.wait(filled, std::memory_order_acquire);
    }
    slot = emptied % slots_;
    return true;
}

void THandOff::Emptied() noexcept { Advance(emptied_); }

bool THandOff::Idle() const noexcept {
    return ((filled_.load(std::memory_order_acquire) ^ emptied_.load(std::memory_order_acquire)) &
            kCount) == 0;
}

void THandOff::AwaitIdle() const noexcept {
    const std::uint32_t filled = filled_.load(std::memory_order_relaxed) & kCount;
    for (;;) {
        const std::uint32_t emptied = emptied_.load(std::memory_order_acquire);
        if ((emptied & kCount) == filled || (emptied & kStopped) != 0) return;
        emptied_.wait(emptied, std::memory_order_acquire);
    }
}

void THandOff::Stop() noexcept {
    filled_.fetch_or(kStopped, std::memory_order_acq_rel);
    emptied_.fetch_or(kStopped, std::memory_order_acq_rel);
    filled_.notify_all();
    emptied_.notify_all();
}

bool THandOff::Stopped() const noexcept {
    return (filled_.load(std::memory_order_acquire) & kStopped) != 0;
}
