// bzip2 compression by libbz2, one stream for each file, as `bzip2 -c` writes it; libbz2 has no
// threads of its own.
#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

#include <bzlib.h>

#include "io/CodecMemory.h"
#include "io/Deflaters.h"

namespace {

void* AllocateForBzip2(void* /*opaque*/, int count, int size) {
    return AllocateForCodec(static_cast<std::size_t>(count), static_cast<std::size_t>(size));
}

void FreeForBzip2(void* /*opaque*/, void* memory) { FreeForCodec(memory); }

// bzip2's default: blocks of 900 kB.
constexpr int kBlockSize = 9;

class TBzip2Deflater final : public TStreamDeflater {
  public:
    TBzip2Deflater() { Begin(); }
    ~TBzip2Deflater() override { BZ2_bzCompressEnd(&stream_); }
    TBzip2Deflater(const TBzip2Deflater&) = delete;
    TBzip2Deflater& operator=(const TBzip2Deflater&) = delete;

  protected:
    bool Deflate(std::string_view& input, std::span<char>& output, bool finish) override {
        const auto inputTaken =
            static_cast<unsigned>(std::min<std::size_t>(input.size(), UINT_MAX));
        const auto outputGiven =
            static_cast<unsigned>(std::min<std::size_t>(output.size(), UINT_MAX));
        stream_.next_in = const_cast<char*>(input.data());
        stream_.avail_in = inputTaken;
        stream_.next_out = output.data();
        stream_.avail_out = outputGiven;
        const bool last = finish && inputTaken == input.size();
        const int status = BZ2_bzCompress(&stream_, last ? BZ_FINISH : BZ_RUN);
        input.remove_prefix(inputTaken - stream_.avail_in);
        output = output.subspan(outputGiven - stream_.avail_out);
        if (status == BZ_STREAM_END) return true;
        if (status != BZ_RUN_OK && status != BZ_FINISH_OK) {
            throw std::logic_error("libbz2 refused a step");
        }
        return false;
    }

    void Restart() override {
        BZ2_bzCompressEnd(&stream_);
        Begin();
    }

  private:
    void Begin() {
        stream_ = {};
        stream_.bzalloc = AllocateForBzip2;
        stream_.bzfree = FreeForBzip2;
        if (BZ2_bzCompressInit(&stream_, kBlockSize, 0, 0) != BZ_OK) throw std::bad_alloc();
    }

    bz_stream stream_{};
};

}  // namespace

std::unique_ptr<TDeflater> MakeBzip2Deflater() { return std::make_unique<TBzip2Deflater>(); }
