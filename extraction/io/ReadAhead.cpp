// TReadAhead: the reading thread, its blocks, and the order in which they and their errors
// reach the run.
#include "io/ReadAhead.h"

#include "io/StageThreads.h"

TReadAhead::TReadAhead(TSourceStream& source, std::size_t blockSize, std::size_t blocks,
                       std::size_t spare)
    : source_(source),
      blockSize_(blockSize),
      stride_(blockSize + spare),
      bytes_(new char[stride_ * blocks]()),
      slots_(new TSlot[blocks]),
      handOff_(blocks),
      thread_(StartStageThread([this] { Fill(); })) {}

void TReadAhead::Fill() noexcept {
    for (;;) {
        std::size_t slot = 0;
        if (!handOff_.AwaitEmpty(slot)) return;
        TSlot& filled = slots_[slot];
        try {
            filled.Size = source_.Read(bytes_.get() + slot * stride_, blockSize_);
        } catch (...) {
            filled.Error = std::current_exception();
        }
        filled.BytesRead = source_.BytesRead();
        const bool last = filled.Error || filled.Size == 0;
        handOff_.Filled(last);
        if (last) return;
    }
}

TReadAhead::TBlock TReadAhead::Next() {
    if (!ended_) {
        if (holding_) handOff_.Emptied();
        holding_ = handOff_.AwaitFilled(last_);
        // Stopped: the run reads no more.
        if (!holding_) return {};
        ended_ = slots_[last_].Error || slots_[last_].Size == 0;
    }
    const TSlot& slot = slots_[last_];
    if (slot.Error) std::rethrow_exception(slot.Error);
    return {bytes_.get() + last_ * stride_, slot.Size, slot.BytesRead};
}

void TReadAhead::Stop() noexcept {
    handOff_.Stop();
    if (thread_.joinable()) thread_.join();
}
