// The hand-over between two stages of a run: a fixed ring of slots that one thread fills and
// another empties, in order, each waiting only when the other is behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Counts the slots filled and emptied; the slots themselves are the stages'. A stage waits on
// the other's count (a futex where nobody is waiting costs nothing to notify), and either side
// may stop the hand-over, which wakes the other wherever it waits. What a thread writes into a
// slot before Filled or Emptied is seen by the other thread once its wait has returned the slot.
class THandOff {
  public:
    explicit THandOff(std::size_t slots) noexcept : slots_(static_cast<std::uint32_t>(slots)) {}

    std::size_t Slots() const noexcept { return slots_; }

    // The filling side: waits until the slot after the filled ones is empty; returns its
    // number (counted from 0 over the hand-over's life, modulo the ring), or false when the
    // hand-over has been stopped.
    bool AwaitEmpty(std::size_t& slot) noexcept;
    // That slot is filled.
    void Filled() noexcept;

    // The emptying side: waits until the oldest slot not yet emptied is filled; returns its
    // number, or false when the hand-over has been stopped and nothing filled is left.
    bool AwaitFilled(std::size_t& slot) noexcept;
    // That slot is empty again.
    void Emptied() noexcept;

    // Whether every filled slot has been emptied.
    bool Idle() const noexcept;
    // Waits until every filled slot has been emptied or the hand-over has been stopped.
    void AwaitIdle() const noexcept;

    void Stop() noexcept;
    bool Stopped() const noexcept;

  private:
    // Counts run modulo 2^31; the top bit of both says that the hand-over has been stopped, so
    // that stopping changes what every waiter waits on.
    static constexpr std::uint32_t kStopped = std::uint32_t{1} << 31;
    static constexpr std::uint32_t kCount = kStopped - 1;

    static void Advance(std::atomic<std::uint32_t>& count) noexcept;

    std::uint32_t slots_;
    std::atomic<std::uint32_t> filled_ = 0;
    std::atomic<std::uint32_t> emptied_ = 0;
};
