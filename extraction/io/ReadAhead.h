// The reading stage of a run: the source read (and decompressed) on a thread of its own, ahead
// of the run, into a fixed number of blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

#include "io/HandOff.h"
#include "io/SourceStream.h"

class TReadAhead {
  public:
    // A block as the source's Read gave it: the bytes of one call, and the bytes of the file
    // (as stored) read up to then.
    struct TBlock {
        char* Bytes = nullptr;
        std::size_t Size = 0;  // 0: the source has ended
        std::uint64_t BytesRead = 0;
    };

    // Allocates `blocks` buffers of `blockSize` bytes, each followed by `spare` zero bytes for
    // the caller's use, and starts the thread that fills them, one call of the source's Read a
    // block, as the run's own reads would. From then on only that thread reads `source`. Throws
    // std::bad_alloc or std::system_error when it cannot have them.
    TReadAhead(TSourceStream& source, std::size_t blockSize, std::size_t blocks, std::size_t spare);
    ~TReadAhead() { Stop(); }
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Gives back the block delivered last and delivers the next one, in the source's order,
    // waiting for it when the thread is behind. Its bytes are the caller's until the next call.
    // Throws what the source's Read threw for this block, after every block before it has been
    // delivered: an error of the reading stage reaches the run where the run's own read would
    // have raised it.
    TBlock Next();

    // Stops the thread and waits for it: it reads nothing more. The source may be closed then.
    void Stop() noexcept;

  private:
    struct TSlot {
        std::size_t Size = 0;
        std::uint64_t BytesRead = 0;
        std::exception_ptr Error;
    };

    void Fill() noexcept;

    TSourceStream& source_;
    std::size_t blockSize_;
    std::size_t stride_;
    std::unique_ptr<char[]> bytes_;
    std::unique_ptr<TSlot[]> slots_;
    THandOff handOff_;
    bool holding_ = false;  // the caller holds the slot delivered last
    bool ended_ = false;    // the last block delivered ended the source or failed
    std::size_t last_ = 0;  // that slot
    std::thread thread_;
};
