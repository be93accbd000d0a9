// One gzip member for each file, its blocks compressed side by side on threads of their own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/BlockCompressor.h"
#include "io/Deflater.h"

// The member is cut into blocks of kBlock bytes, each compressed by a block compressor of its
// own with the 32 KiB before it as its dictionary, as pigz does, and the blocks are written in
// their order on the caller's thread, the member's header before them and its trailer (the
// CRC-32 of the blocks' bytes combined, and the length) after the last. So the file stays one
// member, as `gzip -c` writes it, read whole by every gzip reader (some stop after a first
// member), and its size is about what one stream makes of it (0.3 % more on release files, for
// the blocks' own code tables): independent members would lose the 32 KiB history at every block
// and give a file of many members. The bytes do not depend on the number of threads.
//
// The threads start when a member first grows past one block, so that a small target costs no
// thread; where the system gives no thread or no memory for them, the blocks are compressed on
// the caller's thread, as they are with no worker at all. Every write is made on the caller's
// thread: its failure, and a stop request, are the caller's, as on one thread.
class TGzipDeflater final : public TDeflater {
  public:
    static constexpr std::size_t kBlock = std::size_t{512} << 10;
    static constexpr std::size_t kDictionary = std::size_t{32} << 10;

    // Compresses by the block compressors that `make` makes, on up to `workers` threads besides
    // the caller's (0: on the caller's alone). Makes the caller's compressor and one block's
    // buffers here.
    TGzipDeflater(TBlockCompressorFactory make, unsigned workers);
    // Waits for the threads to end.
    ~TGzipDeflater() override;
    TGzipDeflater(const TGzipDeflater&) = delete;
    TGzipDeflater& operator=(const TGzipDeflater&) = delete;

    void Write(std::string_view bytes, const TFileHandle& target) override;
    void Finish(const TFileHandle& target) override;

  private:
    struct TSlot {
        std::unique_ptr<char[]> Input;   // kDictionary bytes of dictionary room, then the block
        std::unique_ptr<char[]> Output;  // room for the header, the block and the trailer
        std::size_t Dictionary = 0;      // bytes of dictionary just before the block
        std::size_t Size = 0;            // bytes of the block
        bool Last = false;
        // Set by the thread that compressed the block; under mutex_ while others run.
        bool Done = false;
        std::size_t Compressed = 0;
        std::uint32_t Crc = 0;
        std::exception_ptr Failure;
    };

    static TSlot MakeSlot();
    // Compresses `slot` by `compressor`, keeping a failure with it.
    static void CompressSlot(TSlot& slot, TBlockCompressor& compressor) noexcept;

    // Hands the block being filled over for compression, and makes the next slot ready to
    // fill, with its dictionary.
    void Submit(bool last, const TFileHandle& target);
    // Writes the compressed blocks in their order: those done, and with `all` every one, waited
    // for; without it, waits only while no slot is free.
    void WriteBlocks(const TFileHandle& target, bool all);
    void WriteSlot(TSlot& slot, const TFileHandle& target);
    // Starts the threads and their slots, or leaves the compression on the caller's thread.
    void StartWorkers() noexcept;
    void Work(TBlockCompressor& compressor);
    // Gives up the running member after a failure: waits for its blocks, and forgets them.
    void Abandon() noexcept;
    void BeginMember() noexcept;

    TBlockCompressorFactory make_;
    unsigned workers_;
    std::unique_ptr<TBlockCompressor> ownCompressor_;
    std::vector<TSlot> slots_;
    std::size_t filling_ = 0;    // the slot being filled
    std::size_t oldest_ = 0;     // the oldest slot handed over and not yet written
    std::size_t submitted_ = 0;  // slots handed over and not yet written
    bool begun_ = false;         // the member's header has been written
    std::uint32_t crc_ = 0;      // of the member's bytes written so far
    std::uint64_t length_ = 0;   // of the member's bytes written so far
    bool startTried_ = false;

    std::vector<std::unique_ptr<TBlockCompressor>> compressors_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;  // a block was handed over, or the threads are to end
    std::condition_variable done_;  // a block was compressed
    std::size_t waiting_ = 0;       // blocks handed to the threads and not taken, under mutex_
    std::size_t takeAt_ = 0;        // the slot of the next of them, under mutex_
    bool stop_ = false;
};
