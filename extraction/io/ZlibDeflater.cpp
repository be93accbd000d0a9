// Blocks of gzip members compressed by zlib at its fastest level, for builds without ISA-L.
#include <limits>
#include <new>
#include <stdexcept>

#include <zlib.h>

#include "io/Deflaters.h"
#include "io/ZlibMemory.h"

namespace {

class TZlibBlockCompressor final : public TBlockCompressor {
  public:
    TZlibBlockCompressor() {
        UseRunMemory(stream_);
        // Raw deflate data (negative window bits) with the largest window: the member's framing
        // is written around the blocks.
        if (deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~TZlibBlockCompressor() override { deflateEnd(&stream_); }
    TZlibBlockCompressor(const TZlibBlockCompressor&) = delete;
    TZlibBlockCompressor& operator=(const TZlibBlockCompressor&) = delete;

    std::size_t Compress(std::string_view dictionary, std::string_view input, bool last,
                         char* output) override {
        const std::size_t room = Room(input.size());
        if (room > std::numeric_limits<uInt>::max()) {
            throw std::logic_error("a block too large for zlib");
        }
        deflateReset(&stream_);
        if (!dictionary.empty() &&
            deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK) {
            throw std::logic_error("zlib took no dictionary");
        }
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = reinterpret_cast<Bytef*>(output);
        stream_.avail_out = static_cast<uInt>(room);
        const int status = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool whole = last ? status == Z_STREAM_END : status == Z_OK && stream_.avail_out != 0;
        if (!whole || stream_.avail_in != 0) throw std::logic_error("zlib did not finish a block");
        return room - stream_.avail_out;
    }

    std::uint32_t Crc32(std::string_view bytes) const noexcept override {
        return static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    }

  private:
    z_stream stream_{};
};

}  // namespace

std::unique_ptr<TBlockCompressor> MakeZlibBlockCompressor() {
    return std::make_unique<TZlibBlockCompressor>();
}
