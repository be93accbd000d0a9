// bzip2 decompression by libbz2, stream after stream, as pbzip2 and `cat` of several files
// write them.
#include <algorithm>
#include <climits>
#include <new>

#include <bzlib.h>

#include "Errors.h"
#include "io/CodecMemory.h"
#include "io/Inflaters.h"

namespace {

void* AllocateForBzip2(void* /*opaque*/, int count, int size) {
    return AllocateForCodec(static_cast<std::size_t>(count), static_cast<std::size_t>(size));
}

void FreeForBzip2(void* /*opaque*/, void* memory) { FreeForCodec(memory); }

class TBzip2Inflater final : public TInflater {
  public:
    TBzip2Inflater() { Begin(); }
    ~TBzip2Inflater() override { BZ2_bzDecompressEnd(&stream_); }
    TBzip2Inflater(const TBzip2Inflater&) = delete;
    TBzip2Inflater& operator=(const TBzip2Inflater&) = delete;

    void Inflate(std::string_view& input, std::span<char>& output) override {
        if (streamEnded_) {
            if (input.empty()) return;
            BZ2_bzDecompressEnd(&stream_);
            Begin();
        }
        while (!output.empty()) {
            const auto inputTaken =
                static_cast<unsigned>(std::min<std::size_t>(input.size(), UINT_MAX));
            const auto outputGiven =
                static_cast<unsigned>(std::min<std::size_t>(output.size(), UINT_MAX));
            stream_.next_in = const_cast<char*>(input.data());
            stream_.avail_in = inputTaken;
            stream_.next_out = output.data();
            stream_.avail_out = outputGiven;
            const int status = BZ2_bzDecompress(&stream_);
            const std::size_t used = inputTaken - stream_.avail_in;
            const std::size_t produced = outputGiven - stream_.avail_out;
            input.remove_prefix(used);
            output = output.subspan(produced);
            // Each block's check and the stream's combined one come before the end.
            if (status == BZ_STREAM_END) {
                streamEnded_ = true;
                return;
            }
            if (status == BZ_MEM_ERROR) throw std::bad_alloc();
            if (status != BZ_OK) throw EDecompressionError();
            if (used == 0 && produced == 0) return;
        }
    }

    bool AtMemberEnd() const noexcept override { return streamEnded_; }

  private:
    void Begin() {
        stream_ = {};
        stream_.bzalloc = AllocateForBzip2;
        stream_.bzfree = FreeForBzip2;
        // Not the small mode: a block at full speed, in at most 3.7 MB.
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
        streamEnded_ = false;
    }

    bz_stream stream_{};
    bool streamEnded_ = false;
};

}  // namespace

std::unique_ptr<TInflater> MakeBzip2Inflater() { return std::make_unique<TBzip2Inflater>(); }
