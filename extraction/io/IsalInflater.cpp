// gzip decompression by ISA-L's igzip, which measured about four times as fast as zlib here.
#include <cstdint>
#include <limits>

#include "Errors.h"
#include "io/GzipHeader.h"
#include "io/Inflaters.h"

#include <isa-l/igzip_lib.h>

namespace {

// Decompresses gzip data one member at a time. Inflate moves both views past what it used and
// wrote, and returns at a member's end even if input is left, so that the caller can see
// AtMemberEnd; the next call with input begins another member.
class TIsalInflater final : public TInflater {
  public:
    TIsalInflater() : state_(std::make_unique<inflate_state>()) { Begin(false); }

    void Inflate(std::string_view& input, std::span<char>& output) override {
        // Without input no new member begins, so at the end of the data AtMemberEnd stays true.
        if (memberEnded_) {
            if (input.empty()) return;
            Begin(true);
        }
        if (!header_.Take(input)) return;
        while (!output.empty()) {
            // igzip counts in 32 bits: of 5 GiB of input, the first pass offers 4294967295 bytes
            // and a later one the rest.
            const std::size_t inputTaken =
                std::min<std::size_t>(input.size(), std::numeric_limits<std::uint32_t>::max());
            const std::size_t outputGiven =
                std::min<std::size_t>(output.size(), std::numeric_limits<std::uint32_t>::max());
            state_->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
            state_->avail_in = static_cast<std::uint32_t>(inputTaken);
            state_->next_out = reinterpret_cast<std::uint8_t*>(output.data());
            state_->avail_out = static_cast<std::uint32_t>(outputGiven);
            const int status = isal_inflate(state_.get());
            // avail_in now holds what is left: 1000 bytes offered and 200 left make 800 used.
            const std::size_t used = inputTaken - state_->avail_in;
            const std::size_t produced = outputGiven - state_->avail_out;
            input.remove_prefix(used);
            output = output.subspan(produced);
            // The trailer's checksum and length are checked before a member counts as ended.
            if (status != ISAL_DECOMP_OK) throw EDecompressionError();
            if (state_->block_state == ISAL_BLOCK_FINISH) {
                memberEnded_ = true;
                return;
            }
            // Nothing moved, so igzip needs more input; without this return the loop would spin
            // while output has room.
            if (used == 0 && produced == 0) return;
        }
    }

    bool AtMemberEnd() const noexcept override { return memberEnded_; }

  private:
    void Begin(bool again) {
        if (again) {
            isal_inflate_reset(state_.get());
        } else {
            // Must come before crc_flag is set, as it puts that field back to its default.
            isal_inflate_init(state_.get());
        }
        // The header is read here; igzip takes the deflate data and checks the trailer.
        state_->crc_flag = ISAL_GZIP_NO_HDR_VER;
        header_.Reset();
        memberEnded_ = false;
    }

    std::unique_ptr<inflate_state> state_;
    TGzipHeader header_;
    bool memberEnded_ = false;
};

}  // namespace

std::unique_ptr<TInflater> MakeIsalInflater() { return std::make_unique<TIsalInflater>(); }
