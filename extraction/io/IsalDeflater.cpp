// Blocks of gzip members compressed by ISA-L's igzip at level 1, several times as fast as zlib's
// fastest level.
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "io/Deflaters.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

namespace {

class TIsalBlockCompressor final : public TBlockCompressor {
  public:
    TIsalBlockCompressor()
        : stream_(std::make_unique<isal_zstream>()),
          levelRoom_(new std::uint8_t[ISAL_DEF_LVL1_DEFAULT]) {
        isal_deflate_init(stream_.get());
    }

    std::size_t Compress(std::string_view dictionary, std::string_view input, bool last,
                         char* output) override {
        const std::size_t room = Room(input.size());
        if (room > std::numeric_limits<std::uint32_t>::max()) {
            throw std::logic_error("a block too large for igzip");
        }
        isal_deflate_reset(stream_.get());
        stream_->level = 1;
        stream_->level_buf = levelRoom_.get();
        stream_->level_buf_size = ISAL_DEF_LVL1_DEFAULT;
        stream_->gzip_flag = IGZIP_DEFLATE;
        stream_->flush = last ? NO_FLUSH : SYNC_FLUSH;
        stream_->end_of_stream = last ? 1 : 0;
        auto* bytes = reinterpret_cast<std::uint8_t*>(const_cast<char*>(dictionary.data()));
        if (!dictionary.empty() &&
            isal_deflate_set_dict(stream_.get(), bytes,
                                  static_cast<std::uint32_t>(dictionary.size())) != COMP_OK) {
            throw std::logic_error("igzip took no dictionary");
        }
        stream_->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
        stream_->avail_in = static_cast<std::uint32_t>(input.size());
        stream_->next_out = reinterpret_cast<std::uint8_t*>(output);
        stream_->avail_out = static_cast<std::uint32_t>(room);
        const int status = isal_deflate(stream_.get());
        const bool whole = last ? stream_->internal_state.state == ZSTATE_END
                                : stream_->internal_state.state == ZSTATE_NEW_HDR;
        if (status != COMP_OK || stream_->avail_in != 0 || !whole) {
            throw std::logic_error("igzip did not finish a block");
        }
        return room - stream_->avail_out;
    }

    std::uint32_t Crc32(std::string_view bytes) const noexcept override {
        return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size());
    }

  private:
    std::unique_ptr<isal_zstream> stream_;
    std::unique_ptr<std::uint8_t[]> levelRoom_;
};

}  // namespace

std::unique_ptr<TBlockCompressor> MakeIsalBlockCompressor() {
    return std::make_unique<TIsalBlockCompressor>();
}
