// Fuzzes the gzip decompressor of chunks side by side against zlib: whatever the data, it must
// deliver zlib's bytes, and fail where zlib fails after the same bytes. Its chunks are a few
// hundred bytes, so that every input has many, and come in blocks of several read sizes.
//
// Input: a first byte that says what the rest is. Below 64: gzip data as it is. Otherwise the
// rest is text that zlib compresses into one member (level and strategy from the first byte's
// low bits, short blocks), and with bit 7 one bit of the member is flipped, at the position the
// second byte names as a fraction of the member.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "Errors.h"
#include "FuzzCheck.h"
#include "io/Inflaters.h"
#include "io/ParallelGzipInflater.h"
#include "io/RunFile.h"
#include "io/SourceStream.h"

namespace {

using fuzzcheck::Expect;
using fuzzcheck::ExpectEqual;

class TMemoryReader final : public TSourceReader {
  public:
    TMemoryReader(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

    std::size_t ReadSome(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, piece_, bytes_.size()});
        std::copy_n(bytes_.data(), count, buffer);
        bytes_.remove_prefix(count);
        return count;
    }

  private:
    std::string_view bytes_;
    std::size_t piece_;
};

struct TOutcome {
    std::string Bytes;
    bool Damaged = false;
};

TOutcome Read(std::string_view stored, const TInflaterFactory& make, std::size_t piece) {
    TMemoryReader reader(stored, piece);
    TSourceStream stream(reader, 4096, make);
    TOutcome outcome;
    char buffer[4096];
    try {
        for (std::size_t count; (count = stream.Read(buffer, sizeof buffer)) > 0;) {
            outcome.Bytes.append(buffer, count);
        }
    } catch (const EDecompressionError&) {
        outcome.Damaged = true;
    }
    return outcome;
}

std::string Compressed(std::string_view text, unsigned how) {
    constexpr int kLevels[] = {1, 6, 9, 0};
    constexpr int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_FIXED};
    z_stream stream{};
    if (deflateInit2(&stream, kLevels[how & 3], Z_DEFLATED, 16 + 15, 1,
                     kStrategies[(how >> 2) & 3]) != Z_OK) {
        std::abort();
    }
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    Expect(deflate(&stream, Z_FINISH) == Z_STREAM_END, "zlib compresses the text");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto how = static_cast<unsigned char>(input[0]);
    std::string stored;
    if (how < 64) {
        stored = input.substr(1);
    } else {
        stored = Compressed(input.substr(2), how);
        if ((how & 0x80) != 0) {
            const std::size_t at = stored.size() * static_cast<unsigned char>(input[1]) / 256;
            stored[at] = static_cast<char>(stored[at] ^ (1 << (how & 7)));
        }
    }
    const TOutcome zlib = Read(
        stored,
        [](TCompression compression) {
            return compression == cpGzip ? MakeZlibInflater() : MakeInflater(compression);
        },
        1 << 16);
    for (const std::size_t chunk : {std::size_t{256}, std::size_t{1024}}) {
        const TParallelGzipLayout layout{chunk, chunk, 64 << 10, 0};
        for (const std::size_t piece : {std::size_t{7}, std::size_t{1} << 16}) {
            const TOutcome chunked = Read(
                stored,
                [&](TCompression compression) {
                    return compression == cpGzip
                               ? MakeParallelGzipInflater(3, layout, MakeZlibInflater())
                               : MakeInflater(compression);
                },
                piece);
            Expect(chunked.Damaged == zlib.Damaged, "an error where zlib has one");
            ExpectEqual(chunked.Bytes, zlib.Bytes, "the bytes delivered");
        }
    }
    return 0;
}
