// gzip compression by ISA-L's igzip at level 1, several times as fast as zlib's fastest level.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "io/Deflaters.h"

#include <isa-l/igzip_lib.h>

namespace {

class TIsalDeflater final : public TDeflater {
  public:
    TIsalDeflater()
        : stream_(std::make_unique<isal_zstream>()),
          levelRoom_(new std::uint8_t[ISAL_DEF_LVL1_DEFAULT]) {
        isal_deflate_init(stream_.get());
        stream_->level = 1;
        stream_->level_buf = levelRoom_.get();
        stream_->level_buf_size = ISAL_DEF_LVL1_DEFAULT;
        stream_->gzip_flag = IGZIP_GZIP;
        stream_->flush = NO_FLUSH;
    }

  protected:
    bool Deflate(std::string_view& input, std::span<char>& output, bool finish) override {
        const std::size_t inputTaken =
            std::min<std::size_t>(input.size(), std::numeric_limits<std::uint32_t>::max());
        const std::size_t outputGiven =
            std::min<std::size_t>(output.size(), std::numeric_limits<std::uint32_t>::max());
        stream_->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
        stream_->avail_in = static_cast<std::uint32_t>(inputTaken);
        stream_->next_out = reinterpret_cast<std::uint8_t*>(output.data());
        stream_->avail_out = static_cast<std::uint32_t>(outputGiven);
        stream_->end_of_stream = finish && inputTaken == input.size() ? 1 : 0;
        isal_deflate(stream_.get());
        input.remove_prefix(inputTaken - stream_->avail_in);
        output = output.subspan(outputGiven - stream_->avail_out);
        return stream_->internal_state.state == ZSTATE_END;
    }

    // Keeps the level and its room; the wrapper is asked for again, as igzip marks its header
    // written by changing it.
    void Restart() override {
        isal_deflate_reset(stream_.get());
        stream_->gzip_flag = IGZIP_GZIP;
    }

  private:
    std::unique_ptr<isal_zstream> stream_;
    std::unique_ptr<std::uint8_t[]> levelRoom_;
};

}  // namespace

std::unique_ptr<TDeflater> MakeIsalDeflater() { return std::make_unique<TIsalDeflater>(); }
