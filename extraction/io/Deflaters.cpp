// The choice of compressor.
#include "io/Deflaters.h"

std::unique_ptr<TDeflater> MakeDeflater() {
#if defined(RAVELIND_HAVE_ISAL)
    return MakeIsalDeflater();
#else
    return MakeZlibDeflater();
#endif
}
