// xz compression by liblzma's encoder on several threads: one stream for each file, its blocks
// compressed side by side, as `xz -T` writes them.
#include <cstdint>
#include <new>

#include <lzma.h>

#include "io/CodecMemory.h"
#include "io/Deflaters.h"

namespace {

void* AllocateForLzma(void* /*opaque*/, std::size_t count, std::size_t size) {
    return AllocateForCodec(count, size);
}

void FreeForLzma(void* /*opaque*/, void* memory) { FreeForCodec(memory); }

const lzma_allocator kRunMemory = {AllocateForLzma, FreeForLzma, nullptr};

// Preset 1, the fast end as gzip's level 1 is: a dictionary of 1 MiB, blocks of 3 MiB.
constexpr std::uint32_t kPreset = 1;

class TXzDeflater final : public TStreamDeflater {
  public:
    explicit TXzDeflater(unsigned threads) : threads_(threads == 0 ? 1 : threads) {
        stream_.allocator = &kRunMemory;
        Restart();
    }
    ~TXzDeflater() override { lzma_end(&stream_); }
    TXzDeflater(const TXzDeflater&) = delete;
    TXzDeflater& operator=(const TXzDeflater&) = delete;

  protected:
    bool Deflate(std::string_view& input, std::span<char>& output, bool finish) override {
        stream_.next_in = reinterpret_cast<const std::uint8_t*>(input.data());
        stream_.avail_in = input.size();
        stream_.next_out = reinterpret_cast<std::uint8_t*>(output.data());
        stream_.avail_out = output.size();
        const lzma_ret status = lzma_code(&stream_, finish ? LZMA_FINISH : LZMA_RUN);
        input.remove_prefix(input.size() - stream_.avail_in);
        output = output.subspan(output.size() - stream_.avail_out);
        if (status == LZMA_STREAM_END) return true;
        if (status != LZMA_OK) throw std::bad_alloc();
        return false;
    }

    // The encoder is made anew for every stream, its threads with it: liblzma's encoder made again
    // over one that a failed write left in the middle of a stream can wait forever.
    void Restart() override {
        lzma_end(&stream_);
        stream_ = LZMA_STREAM_INIT;
        stream_.allocator = &kRunMemory;
        lzma_mt options{};
        options.threads = threads_;
        options.preset = kPreset;
        options.check = LZMA_CHECK_CRC64;
        if (lzma_stream_encoder_mt(&stream_, &options) != LZMA_OK) throw std::bad_alloc();
    }

  private:
    std::uint32_t threads_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<TDeflater> MakeXzDeflater(unsigned threads) {
    return std::make_unique<TXzDeflater>(threads);
}
