// gzip decompression by zlib, for builds without ISA-L.
#include <cstdint>
#include <limits>
#include <new>

#include <zlib.h>

#include "Errors.h"
#include "io/Inflaters.h"
#include "io/ZlibMemory.h"

namespace {

class TZlibInflater final : public TInflater {
  public:
    TZlibInflater() {
        UseRunMemory(stream_);
        // 16 + the largest window: gzip members only, with their trailers checked.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~TZlibInflater() override { inflateEnd(&stream_); }
    TZlibInflater(const TZlibInflater&) = delete;
    TZlibInflater& operator=(const TZlibInflater&) = delete;

    void Inflate(std::string_view& input, std::span<char>& output) override {
        if (memberEnded_) {
            if (input.empty()) return;
            if (inflateReset(&stream_) != Z_OK) throw EDecompressionError();
            memberEnded_ = false;
        }
        while (!output.empty()) {
            const auto inputTaken = static_cast<uInt>(
                std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max()));
            const auto outputGiven = static_cast<uInt>(
                std::min<std::size_t>(output.size(), std::numeric_limits<uInt>::max()));
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
            stream_.avail_in = inputTaken;
            stream_.next_out = reinterpret_cast<Bytef*>(output.data());
            stream_.avail_out = outputGiven;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t used = inputTaken - stream_.avail_in;
            const std::size_t produced = outputGiven - stream_.avail_out;
            input.remove_prefix(used);
            output = output.subspan(produced);
            if (status == Z_MEM_ERROR) throw std::bad_alloc();
            if (status == Z_STREAM_END) {
                memberEnded_ = true;
                return;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                throw EDecompressionError();
            }
            if (used == 0 && produced == 0) return;
        }
    }

    bool AtMemberEnd() const noexcept override { return memberEnded_; }

  private:
    z_stream stream_{};
    bool memberEnded_ = false;
};

}  // namespace

std::unique_ptr<TInflater> MakeZlibInflater() { return std::make_unique<TZlibInflater>(); }
