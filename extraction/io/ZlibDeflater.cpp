// gzip compression by zlib, for builds without ISA-L.
#include <algorithm>
#include <limits>
#include <new>

#include <zlib.h>

#include "io/Deflaters.h"
#include "io/ZlibMemory.h"

namespace {

class TZlibDeflater final : public TDeflater {
  public:
    TZlibDeflater() {
        UseRunMemory(stream_);
        // 16 + the largest window: a gzip member, with its header and trailer.
        if (deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~TZlibDeflater() override { deflateEnd(&stream_); }
    TZlibDeflater(const TZlibDeflater&) = delete;
    TZlibDeflater& operator=(const TZlibDeflater&) = delete;

  protected:
    bool Deflate(std::string_view& input, std::span<char>& output, bool finish) override {
        const auto inputTaken = static_cast<uInt>(
            std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max()));
        const auto outputGiven = static_cast<uInt>(
            std::min<std::size_t>(output.size(), std::numeric_limits<uInt>::max()));
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = inputTaken;
        stream_.next_out = reinterpret_cast<Bytef*>(output.data());
        stream_.avail_out = outputGiven;
        const bool last = finish && inputTaken == input.size();
        const int status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
        input.remove_prefix(inputTaken - stream_.avail_in);
        output = output.subspan(outputGiven - stream_.avail_out);
        return status == Z_STREAM_END;
    }

    void Restart() override { deflateReset(&stream_); }

  private:
    z_stream stream_{};
};

}  // namespace

std::unique_ptr<TDeflater> MakeZlibDeflater() { return std::make_unique<TZlibDeflater>(); }
