// The choice of decompressor.
#include "io/Inflaters.h"

std::unique_ptr<TInflater> MakeInflater() {
#if defined(RAVELIND_HAVE_ISAL)
    return MakeIsalInflater();
#else
    return MakeZlibInflater();
#endif
}
