// TWriteBehind: the writing thread, the blocks it is handed, and what it keeps of a failure.
#include "io/WriteBehind.h"

#include "io/StageThreads.h"

TWriteBehind::TWriteBehind(std::size_t blocks, std::size_t capacity)
    : capacity_(capacity),
      bytes_(new char[blocks * capacity]),
      blocks_(new TBlock[blocks]),
      handOff_(blocks),
      thread_(StartStageThread([this] { Drain(); })) {
    // The first slot is free from the start.
    handOff_.AwaitEmpty(filling_);
}

TWriteBehind::~TWriteBehind() {
    handOff_.Stop();
    if (thread_.joinable()) thread_.join();
}

char* TWriteBehind::HandOver(std::size_t size, const TFileHandle& target,
                             const TState& state) noexcept {
    blocks_[filling_] = {size, &target, state};
    handOff_.Filled();
    handOff_.AwaitEmpty(filling_);
    return Bytes(filling_);
}

std::string_view TWriteBehind::Unwritten() const noexcept {
    return {Bytes(failedSlot_) + failedWritten_, blocks_[failedSlot_].Size - failedWritten_};
}

void TWriteBehind::Drain() noexcept {
    std::size_t slot = 0;
    while (handOff_.AwaitFilled(slot)) {
        const TBlock& block = blocks_[slot];
        // After a failure, and once stopped, nothing more reaches a file: a write error of one
        // block comes before anything of the blocks after it, as on the run's own thread.
        if (!failed_.load(std::memory_order_relaxed) && !handOff_.Stopped()) {
            std::string_view unwritten(Bytes(slot), block.Size);
            try {
                block.Target->WriteAll(unwritten);
            } catch (...) {
                failure_ = std::current_exception();
                failedSlot_ = slot;
                failedWritten_ = block.Size - unwritten.size();
                failed_.store(true, std::memory_order_release);
            }
        }
        handOff_.Emptied();
    }
}
