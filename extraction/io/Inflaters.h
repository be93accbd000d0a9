// The decompressors the build has, for the programs that read compressed sources.
#pragma once

#include <memory>

#include "io/Inflater.h"

// The fastest decompressor the build has: ISA-L's igzip where it is available, else zlib.
std::unique_ptr<TInflater> MakeInflater();

// Each decompressor by itself, for the tests that hold them to the same results.
#if defined(RAVELIND_HAVE_ISAL)
std::unique_ptr<TInflater> MakeIsalInflater();
#endif
std::unique_ptr<TInflater> MakeZlibInflater();
