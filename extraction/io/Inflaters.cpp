// The choice of decompressor.
#include "io/Inflaters.h"

#include <stdexcept>

std::unique_ptr<TInflater> MakeInflater(TCompression compression) {
    switch (compression) {
        case cpGzip:
#if defined(RAVELIND_HAVE_ISAL)
            return MakeIsalInflater();
#else
            return MakeZlibInflater();
#endif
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
