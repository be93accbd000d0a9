// The choice of decompressor.
#include "io/Inflaters.h"

#include <algorithm>
#include <stdexcept>

#include "io/ParallelGzipInflater.h"
#include "io/Processors.h"

namespace {

// More threads than this gain little: the caller's thread, which joins the chunks and hands them
// on, is the limit then.
constexpr unsigned kMostThreads = 16;

std::unique_ptr<TInflater> MakeOneThreadGzipInflater() {
#if defined(RAVELIND_HAVE_ISAL)
    return MakeIsalInflater();
#else
    return MakeZlibInflater();
#endif
}

}  // namespace

std::unique_ptr<TInflater> MakeInflater(TCompression compression) {
    switch (compression) {
        case cpGzip: {
            const unsigned threads = std::min(AvailableProcessors(), kMostThreads);
            if (threads < 2) return MakeOneThreadGzipInflater();
            return MakeParallelGzipInflater(threads, kParallelGzipLayout,
                                            MakeOneThreadGzipInflater());
        }
        case cpXz:
            return MakeXzInflater();
        case cpBzip2:
            return MakeBzip2Inflater();
        case cpZstd:
            return MakeZstdInflater();
        case cpNone:
            break;
    }
    throw std::logic_error("no decompressor for data that is not compressed");
}
