// THandOff: the two counts of a ring of slots between two threads, and the waits on them.
#include "io/HandOff.h"

std::uint32_t THandOff::FilledWaiting() const noexcept {
    return (filled_.load(std::memory_order_seq_cst) - emptied_.load(std::memory_order_seq_cst)) &
           kCount;
}

template <typename TReady, typename TWait>
void THandOff::Sleep(std::atomic<bool>& asleep, TReady ready, TWait wait) noexcept {
    if (ready()) return;
    std::unique_lock lock(mutex_);
    asleep.store(true, std::memory_order_seq_cst);
    while (!ready() && wait(lock)) {
    }
    asleep.store(false, std::memory_order_relaxed);
}

auto THandOff::Untimed() noexcept {
    return [this](std::unique_lock<std::mutex>& lock) {
        awake_.wait(lock);
        return true;
    };
}

void THandOff::Wake() noexcept {
    // Taking the lock once makes sure that a sleeper that looked before the count moved is
    // inside its wait by now, where the notification reaches it.
    { const std::lock_guard lock(mutex_); }
    awake_.notify_all();
}

void THandOff::Advance(std::atomic<std::uint32_t>& count, const std::atomic<bool>& asleep,
                       std::uint32_t ready, bool wake) noexcept {
    // Only one thread advances a count; the other may set its stop bit meanwhile.
    std::uint32_t value = count.load(std::memory_order_relaxed);
    while (!count.compare_exchange_weak(value, (value & kStopped) | ((value + 1) & kCount),
                                        std::memory_order_seq_cst, std::memory_order_relaxed)) {
    }
    if (asleep.load(std::memory_order_seq_cst) && (wake || ready >= batch_)) Wake();
}

bool THandOff::AwaitEmpty(std::size_t& slot) noexcept {
    const std::uint32_t filled = filled_.load(std::memory_order_relaxed) & kCount;
    // Once asleep, for half the ring.
    bool looked = false;
    Sleep(
        fillerAsleep_,
        [&] {
            if (Stopped()) return true;
            const std::uint32_t empty = slots_ - FilledWaiting();
            const bool enough = empty > 0 && (!looked || empty >= batch_);
            looked = true;
            return enough;
        },
        Untimed());
    if (Stopped()) return false;
    slot = filled % slots_;
    return true;
}

void THandOff::Filled(bool last) noexcept {
    if (last) done_.store(true, std::memory_order_seq_cst);
    // Slots filled and not yet emptied, this one among them (the emptying side does not move
    // while it sleeps).
    Advance(filled_, emptierAsleep_, FilledWaiting() + 1, last);
}

template <typename TWait>
bool THandOff::TakeFilled(std::size_t& slot, TWait wait) noexcept {
    const std::uint32_t emptied = emptied_.load(std::memory_order_relaxed) & kCount;
    // Once asleep, for half the ring, or for whatever is left when the filling side is done
    // or waits for the rest to be emptied.
    bool looked = false;
    Sleep(
        emptierAsleep_,
        [&] {
            if (Stopped()) return true;
            const std::uint32_t waiting = FilledWaiting();
            const bool enough = waiting > 0 && (!looked || waiting >= batch_ ||
                                                hurried_.load(std::memory_order_seq_cst) ||
                                                done_.load(std::memory_order_seq_cst));
            looked = true;
            return enough;
        },
        wait);
    if ((filled_.load(std::memory_order_acquire) & kCount) == emptied) return false;
    slot = emptied % slots_;
    return true;
}

bool THandOff::AwaitFilled(std::size_t& slot) noexcept { return TakeFilled(slot, Untimed()); }

bool THandOff::AwaitFilled(std::size_t& slot, std::chrono::steady_clock::time_point deadline,
                           bool& late) noexcept {
    late = false;
    if (TakeFilled(slot, [&](std::unique_lock<std::mutex>& lock) {
            return awake_.wait_until(lock, deadline) == std::cv_status::no_timeout;
        })) {
        return true;
    }
    // A slot filled just before a stop that came after the wait ended is still handed out.
    if (Stopped()) return AwaitFilled(slot);
    late = true;
    return false;
}

void THandOff::Emptied() noexcept {
    Advance(emptied_, fillerAsleep_, slots_ - FilledWaiting() + 1, false);
}

bool THandOff::Idle() const noexcept {
    return ((filled_.load(std::memory_order_acquire) ^ emptied_.load(std::memory_order_acquire)) &
            kCount) == 0;
}

void THandOff::AwaitIdle() noexcept {
    // Nothing to wait for, and nobody to wake: a run of many records asks after each.
    if (Stopped() || FilledWaiting() == 0) return;
    hurried_.store(true, std::memory_order_seq_cst);
    if (emptierAsleep_.load(std::memory_order_seq_cst)) Wake();
    Sleep(
        fillerAsleep_, [&] { return Stopped() || FilledWaiting() == 0; }, Untimed());
    hurried_.store(false, std::memory_order_relaxed);
}

void THandOff::Stop() noexcept {
    filled_.fetch_or(kStopped, std::memory_order_seq_cst);
    emptied_.fetch_or(kStopped, std::memory_order_seq_cst);
    Wake();
}

bool THandOff::Stopped() const noexcept {
    return (filled_.load(std::memory_order_seq_cst) & kStopped) != 0;
}
