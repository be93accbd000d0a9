// The decompressors the build has, for the programs that read compressed sources.
#pragma once

#include <memory>

#include "io/Compression.h"
#include "io/Inflater.h"

// The fastest decompressor the build has for `compression` (not cpNone): for gzip ISA-L's igzip
// where it is available, else zlib; liblzma, libbz2 and libzstd for the others.
std::unique_ptr<TInflater> MakeInflater(TCompression compression);

// Each decompressor by itself, for the tests that hold them to the same results.
#if defined(RAVELIND_HAVE_ISAL)
std::unique_ptr<TInflater> MakeIsalInflater();
#endif
std::unique_ptr<TInflater> MakeZlibInflater();
std::unique_ptr<TInflater> MakeXzInflater();
std::unique_ptr<TInflater> MakeBzip2Inflater();
std::unique_ptr<TInflater> MakeZstdInflater();
