// zstd compression by libzstd with its own worker threads: one frame for each file, with its
// checksum, as `zstd -T` writes it.
#include <new>

#include <zstd.h>

#include "io/Deflaters.h"

namespace {

// zstd's own default level, faster than gzip's level 1 and smaller.
constexpr int kLevel = 3;

class TZstdDeflater final : public TStreamDeflater {
  public:
    explicit TZstdDeflater(unsigned workers) : context_(ZSTD_createCCtx()) {
        if (context_ == nullptr) throw std::bad_alloc();
        ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, kLevel);
        ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 1);
        // A library built without threads refuses workers and compresses on the caller's thread.
        ZSTD_CCtx_setParameter(context_, ZSTD_c_nbWorkers, static_cast<int>(workers));
    }
    ~TZstdDeflater() override { ZSTD_freeCCtx(context_); }
    TZstdDeflater(const TZstdDeflater&) = delete;
    TZstdDeflater& operator=(const TZstdDeflater&) = delete;

  protected:
    bool Deflate(std::string_view& input, std::span<char>& output, bool finish) override {
        ZSTD_inBuffer in{input.data(), input.size(), 0};
        ZSTD_outBuffer out{output.data(), output.size(), 0};
        const std::size_t left =
            ZSTD_compressStream2(context_, &out, &in, finish ? ZSTD_e_end : ZSTD_e_continue);
        input.remove_prefix(in.pos);
        output = output.subspan(out.pos);
        if (ZSTD_isError(left) != 0) throw std::bad_alloc();
        return finish && left == 0;
    }

    void Restart() override { ZSTD_CCtx_reset(context_, ZSTD_reset_session_only); }

  private:
    ZSTD_CCtx* context_;
};

}  // namespace

std::unique_ptr<TDeflater> MakeZstdDeflater(unsigned workers) {
    return std::make_unique<TZstdDeflater>(workers);
}
