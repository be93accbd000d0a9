// xz decompression by liblzma, stream after stream, with xz's stream padding between and after
// them.
#include <cstdint>
#include <new>

#include <lzma.h>

#include "Errors.h"
#include "io/CodecMemory.h"
#include "io/Inflaters.h"

namespace {

void* AllocateForLzma(void* /*opaque*/, std::size_t count, std::size_t size) {
    return AllocateForCodec(count, size);
}

void FreeForLzma(void* /*opaque*/, void* memory) { FreeForCodec(memory); }

const lzma_allocator kRunMemory = {AllocateForLzma, FreeForLzma, nullptr};

class TXzInflater final : public TInflater {
  public:
    TXzInflater() {
        stream_.allocator = &kRunMemory;
        Begin();
    }
    ~TXzInflater() override { lzma_end(&stream_); }
    TXzInflater(const TXzInflater&) = delete;
    TXzInflater& operator=(const TXzInflater&) = delete;

    void Inflate(std::string_view& input, std::span<char>& output) override {
        if (streamEnded_) {
            // Stream padding: zero bytes, a multiple of four of them before the next stream.
            const std::size_t zeros = std::min(input.find_first_not_of('\0'), input.size());
            padding_ += zeros;
            input.remove_prefix(zeros);
            if (input.empty()) return;
            if (padding_ % 4 != 0) throw EDecompressionError();
            Begin();
        }
        while (!output.empty()) {
            stream_.next_in = reinterpret_cast<const std::uint8_t*>(input.data());
            stream_.avail_in = input.size();
            stream_.next_out = reinterpret_cast<std::uint8_t*>(output.data());
            stream_.avail_out = output.size();
            const lzma_ret status = lzma_code(&stream_, LZMA_RUN);
            const std::size_t used = input.size() - stream_.avail_in;
            const std::size_t produced = output.size() - stream_.avail_out;
            input.remove_prefix(used);
            output = output.subspan(produced);
            // The index and the footer, with the check of every block, come before the end.
            if (status == LZMA_STREAM_END) {
                streamEnded_ = true;
                padding_ = 0;
                return;
            }
            if (status == LZMA_MEM_ERROR) throw std::bad_alloc();
            // LZMA_BUF_ERROR: no progress, which the caller sees by itself.
            if (status != LZMA_OK && status != LZMA_BUF_ERROR) throw EDecompressionError();
            if (used == 0 && produced == 0) return;
        }
    }

    bool AtMemberEnd() const noexcept override { return streamEnded_ && padding_ % 4 == 0; }
    bool TakesPadding() const noexcept override { return true; }

  private:
    // One stream at a time, without a limit on its dictionary's memory, as `xz -d` decodes.
    void Begin() {
        if (lzma_stream_decoder(&stream_, UINT64_MAX, 0) != LZMA_OK) throw std::bad_alloc();
        streamEnded_ = false;
    }

    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool streamEnded_ = false;
    std::size_t padding_ = 0;  // zero bytes since the stream ended
};

}  // namespace

std::unique_ptr<TInflater> MakeXzInflater() { return std::make_unique<TXzInflater>(); }
