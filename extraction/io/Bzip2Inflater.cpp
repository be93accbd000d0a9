// bzip2 decompression by libbz2, stream after stream, as pbzip2 and `cat` of several files
// write them.
#include <new>

#include <bzlib.h>

#include "Errors.h"
#include "io/Bzip2Stream.h"
#include "io/Inflaters.h"

namespace {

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
            OpenBzip2Room(stream_, input, output);
            const int status = BZ2_bzDecompress(&stream_);
            const bool moved = CloseBzip2Room(stream_, input, output);
            // Each block's check and the stream's combined one come before the end.
            if (status == BZ_STREAM_END) {
                streamEnded_ = true;
                return;
            }
            if (status == BZ_MEM_ERROR) throw std::bad_alloc();
            if (status != BZ_OK) throw EDecompressionError();
            if (!moved) return;
        }
    }

    bool AtMemberEnd() const noexcept override { return streamEnded_; }

  private:
    void Begin() {
        stream_ = Bzip2StreamOnRunMemory();
        // Not the small mode: a block at full speed, in at most 3.7 MB.
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
        streamEnded_ = false;
    }

    bz_stream stream_{};
    bool streamEnded_ = false;
};

}  // namespace

std::unique_ptr<TInflater> MakeBzip2Inflater() { return std::make_unique<TBzip2Inflater>(); }
