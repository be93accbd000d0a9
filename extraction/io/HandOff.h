// The hand-over between two stages of a run: a fixed ring of slots that one thread fills and
// another empties, in order, each waiting only when the other is behind.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Counts the slots filled and emptied; the slots themselves are the stages'. A stage that finds
// nothing to do sleeps, and is woken once the other stage has made half the ring ready for it
// (or ends, waits for it to finish, or stops): it never spins, each waking finds several slots
// to work through, and a count that moves while nobody sleeps costs one atomic operation and no
// system call. Either side may stop the hand-over, which wakes the other wherever it waits. What
// a thread writes into a slot before Filled or Emptied is seen by the other thread once its wait
// has returned the slot.
class THandOff {
  public:
    explicit THandOff(std::size_t slots) noexcept
        : slots_(static_cast<std::uint32_t>(slots)), batch_((slots_ + 1) / 2) {}

    std::size_t Slots() const noexcept { return slots_; }

    // The filling side: waits until the slot after the filled ones is empty; returns its
    // number (counted from 0 over the hand-over's life, modulo the ring), or false when the
    // hand-over has been stopped.
    bool AwaitEmpty(std::size_t& slot) noexcept;
    // That slot is filled; `last`: nothing more will be, so the other side is woken for it.
    void Filled(bool last = false) noexcept;

    // The emptying side: waits until the oldest slot not yet emptied is filled; returns its
    // number, or false when the hand-over has been stopped and nothing filled is left.
    bool AwaitFilled(std::size_t& slot) noexcept;
    // The same, waiting no longer than until `deadline`, for a side that has more to look after
    // than the ring: false with `late` set when nothing has been filled by then and the hand-over
    // has not been stopped; what has been filled when the wait ends is taken, however little.
    bool AwaitFilled(std::size_t& slot, std::chrono::steady_clock::time_point deadline,
                     bool& late) noexcept;
    // That slot is empty again.
    void Emptied() noexcept;

    // Whether every filled slot has been emptied.
    bool Idle() const noexcept;
    // Waits until every filled slot has been emptied or the hand-over has been stopped; the
    // emptying side is woken for what is filled, however little.
    void AwaitIdle() noexcept;

    void Stop() noexcept;
    bool Stopped() const noexcept;

  private:
    // Counts run modulo 2^31; the top bit of both says that the hand-over has been stopped.
    static constexpr std::uint32_t kStopped = std::uint32_t{1} << 31;
    static constexpr std::uint32_t kCount = kStopped - 1;

    // Moves `count` on by one and wakes the other side when it sleeps (`asleep`) and `ready`
    // slots are enough for it, or `wake` says so.
    void Advance(std::atomic<std::uint32_t>& count, const std::atomic<bool>& asleep,
                 std::uint32_t ready, bool wake) noexcept;
    std::uint32_t FilledWaiting() const noexcept;
    // Sleeps, marked in `asleep`, until `ready` holds, after looking once without the lock, or
    // until `wait` (one wait on the condition variable) returns false.
    template <typename TReady, typename TWait>
    void Sleep(std::atomic<bool>& asleep, TReady ready, TWait wait) noexcept;
    // The wait of a side that waits as long as it takes.
    auto Untimed() noexcept;
    template <typename TWait>
    bool TakeFilled(std::size_t& slot, TWait wait) noexcept;
    void Wake() noexcept;

    std::uint32_t slots_;
    std::uint32_t batch_;  // slots the other side makes ready before a sleeper is woken
    std::atomic<std::uint32_t> filled_ = 0;
    std::atomic<std::uint32_t> emptied_ = 0;
    // Set while the filling side waits for the rest to be emptied, and once it has filled its
    // last slot: the emptying side then takes what there is, however little.
    std::atomic<bool> hurried_ = false;
    std::atomic<bool> done_ = false;
    // A side marks itself asleep before it looks at the counts once more, and a count is moved
    // on before the other's mark is read, each in one total order: either the moving side sees
    // the sleeper and wakes it, or the sleeper sees the count.
    std::atomic<bool> fillerAsleep_ = false;
    std::atomic<bool> emptierAsleep_ = false;
    std::mutex mutex_;
    std::condition_variable awake_;
};
