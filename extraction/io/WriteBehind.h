// The writing stage of a run: blocks of chain that the run has filled, written to their files on
// a thread of its own while the run fills the next ones.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>

#include "io/FileHandle.h"
#include "io/HandOff.h"

class TWriteBehind {
  public:
    // The room for the state of the writer's caller kept with each block.
    static constexpr std::size_t kTrackedSize = 64;

    // What the writer knew when it handed a block over, to be taken back when that block fails.
    struct TState {
        std::size_t Flushed = 0;  // bytes handed over or written since the target was attached
        std::size_t Width = 0;
        std::size_t Column = 0;
        std::array<unsigned char, kTrackedSize> Tracked{};
    };

    // Allocates `blocks` buffers of `capacity` bytes and starts the thread that writes them.
    // Throws std::bad_alloc or std::system_error when it cannot have them.
    TWriteBehind(std::size_t blocks, std::size_t capacity);
    // Drops what is still to be written and waits for the thread.
    ~TWriteBehind();
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

    // The buffer the caller fills now.
    char* Buffer() noexcept { return Bytes(filling_); }
    // Hands over the first `size` bytes of that buffer, to be written to `target` after every
    // block handed over before, and returns the next buffer to fill, waiting while all the
    // others are still being written.
    char* HandOver(std::size_t size, const TFileHandle& target, const TState& state) noexcept;

    // Whether a block has failed to be written; no block after it is written.
    bool Failed() const noexcept { return failed_.load(std::memory_order_acquire); }
    // Waits until every block handed over has been written, or dropped after a failure.
    void AwaitIdle() noexcept { handOff_.AwaitIdle(); }

    // After a failure, once idle: the error, the bytes of the failed block still unwritten (and
    // how many of it were written), and the writer's state when it was handed over.
    std::exception_ptr Failure() const noexcept { return failure_; }
    std::string_view Unwritten() const noexcept;
    std::size_t FailedWritten() const noexcept { return failedWritten_; }
    const TState& FailedState() const noexcept { return blocks_[failedSlot_].State; }

  private:
    struct TBlock {
        std::size_t Size = 0;
        const TFileHandle* Target = nullptr;
        TState State;
    };

    char* Bytes(std::size_t slot) const noexcept { return bytes_.get() + slot * capacity_; }
    void Drain() noexcept;

    std::size_t capacity_;
    std::unique_ptr<char[]> bytes_;
    std::unique_ptr<TBlock[]> blocks_;
    THandOff handOff_;
    std::size_t filling_ = 0;  // the slot the caller fills
    // Written by the thread before the slot that failed is emptied, read once it has been.
    std::atomic<bool> failed_ = false;
    std::exception_ptr failure_;
    std::size_t failedSlot_ = 0;
    std::size_t failedWritten_ = 0;  // bytes of the failed block that did reach the file
    std::thread thread_;
};
