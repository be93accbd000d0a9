// zstd decompression by libzstd, frame after frame, skippable frames passed over.
#include <new>

#include <zstd.h>
#include <zstd_errors.h>

#include "Errors.h"
#include "io/Inflaters.h"

namespace {

class TZstdInflater final : public TInflater {
  public:
    // libzstd's own allocator: a custom one is not part of its stable interface. Memory that
    // runs out is still "Out of memory".
    TZstdInflater() : stream_(ZSTD_createDStream()) {
        if (stream_ == nullptr) throw std::bad_alloc();
    }
    ~TZstdInflater() override { ZSTD_freeDStream(stream_); }
    TZstdInflater(const TZstdInflater&) = delete;
    TZstdInflater& operator=(const TZstdInflater&) = delete;

    void Inflate(std::string_view& input, std::span<char>& output) override {
        // libzstd begins the next frame by itself.
        if (frameEnded_) {
            if (input.empty()) return;
            frameEnded_ = false;
        }
        while (!output.empty()) {
            ZSTD_inBuffer in{input.data(), input.size(), 0};
            ZSTD_outBuffer out{output.data(), output.size(), 0};
            const std::size_t status = ZSTD_decompressStream(stream_, &out, &in);
            input.remove_prefix(in.pos);
            output = output.subspan(out.pos);
            if (ZSTD_isError(status) != 0) {
                // A window larger than libzstd's default limit (128 MiB) is memory it refuses
                // to take for a source, not damage.
                const ZSTD_ErrorCode code = ZSTD_getErrorCode(status);
                if (code == ZSTD_error_memory_allocation ||
                    code == ZSTD_error_frameParameter_windowTooLarge) {
                    throw std::bad_alloc();
                }
                throw EDecompressionError();
            }
            // 0: the frame is decoded, its checksum checked, and all of it delivered.
            if (status == 0) {
                frameEnded_ = true;
                return;
            }
            if (in.pos == 0 && out.pos == 0) return;
        }
    }

    bool AtMemberEnd() const noexcept override { return frameEnded_; }

  private:
    ZSTD_DStream* stream_;
    bool frameEnded_ = false;
};

}  // namespace

std::unique_ptr<TInflater> MakeZstdInflater() { return std::make_unique<TZstdInflater>(); }
