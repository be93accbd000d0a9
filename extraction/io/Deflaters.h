// The compressors the build has, for the programs that write compressed targets.
#pragma once

#include <memory>

#include "io/Deflater.h"

// The fastest compressor the build has: ISA-L's igzip at its fast level 1 where it is
// available, else zlib at its fastest level.
std::unique_ptr<TDeflater> MakeDeflater();

// Each compressor by itself, for the tests that hold them to the same results.
#if defined(RAVELIND_HAVE_ISAL)
std::unique_ptr<TDeflater> MakeIsalDeflater();
#endif
std::unique_ptr<TDeflater> MakeZlibDeflater();
