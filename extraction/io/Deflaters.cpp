// The choice of compressor, and of its threads.
#include "io/Deflaters.h"

#include <algorithm>
#include <stdexcept>

#include "io/GzipDeflater.h"
#include "io/Processors.h"

namespace {

// More threads than this gain little over the run's own pace, and each costs its buffers.
constexpr unsigned kMostThreads = 8;

// The processors the run may use, at most kMostThreads; 1 on a single one, where the caller's
// thread does the work.
unsigned CompressingThreads() { return std::min(AvailableProcessors(), kMostThreads); }

}  // namespace

std::unique_ptr<TDeflater> MakeGzipDeflater(TBlockCompressorFactory make, unsigned threads) {
    return std::make_unique<TGzipDeflater>(make, threads);
}

std::unique_ptr<TDeflater> MakeDeflater(TCompression compression) {
    // With one processor the caller's thread compresses by itself.
    const unsigned threads = CompressingThreads();
    const unsigned besides = threads > 1 ? threads : 0;
    switch (compression) {
        case cpGzip:
#if defined(RAVELIND_HAVE_ISAL)
            return MakeGzipDeflater(MakeIsalBlockCompressor, besides);
#else
            return MakeGzipDeflater(MakeZlibBlockCompressor, besides);
#endif
        case cpXz:
            return MakeXzDeflater(threads);
        case cpZstd:
            return MakeZstdDeflater(besides);
        case cpBzip2:
            return MakeBzip2Deflater();
        case cpNone:
            break;
    }
    throw std::logic_error("no compressor for a target that is not compressed");
}
