// The compressors the build has, for the programs that write compressed targets.
#pragma once

#include <memory>

#include "io/BlockCompressor.h"
#include "io/Compression.h"
#include "io/Deflater.h"

// The compressor of `compression` (not cpNone), on as many threads as the process may run on,
// at most 8: gzip's blocks side by side (TGzipDeflater) by ISA-L's igzip at its fast level 1
// where it is available, else by zlib at its fastest level; xz by liblzma's encoder on threads
// (preset 1), zstd by libzstd's workers (level 3), bzip2 by libbz2 on the caller's thread.
std::unique_ptr<TDeflater> MakeDeflater(TCompression compression);

// Each compressor by itself, for the tests that hold them to the same results; `threads` 0 keeps
// the work on the caller's thread.
#if defined(RAVELIND_HAVE_ISAL)
std::unique_ptr<TBlockCompressor> MakeIsalBlockCompressor();
#endif
std::unique_ptr<TBlockCompressor> MakeZlibBlockCompressor();
std::unique_ptr<TDeflater> MakeGzipDeflater(TBlockCompressorFactory make, unsigned threads);
std::unique_ptr<TDeflater> MakeXzDeflater(unsigned threads);
std::unique_ptr<TDeflater> MakeZstdDeflater(unsigned workers);
std::unique_ptr<TDeflater> MakeBzip2Deflater();
