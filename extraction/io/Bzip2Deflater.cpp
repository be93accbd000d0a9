// bzip2 compression by libbz2, one stream for each file, as `bzip2 -c` writes it; libbz2 has no
// threads of its own.
#include <new>
#include <stdexcept>

#include <bzlib.h>

#include "io/Bzip2Stream.h"
#include "io/Deflaters.h"

namespace {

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
        const bool last = OpenBzip2Room(stream_, input, output) && finish;
        const int status = BZ2_bzCompress(&stream_, last ? BZ_FINISH : BZ_RUN);
        CloseBzip2Room(stream_, input, output);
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
        stream_ = Bzip2StreamOnRunMemory();
        if (BZ2_bzCompressInit(&stream_, kBlockSize, 0, 0) != BZ_OK) throw std::bad_alloc();
    }

    bz_stream stream_{};
};

}  // namespace

std::unique_ptr<TDeflater> MakeBzip2Deflater() { return std::make_unique<TBzip2Deflater>(); }
