// One large gzip member decompressed in chunks side by side.
#pragma once

#include <cstddef>
#include <memory>

#include "io/Inflater.h"

// How a member is cut and what each chunk may hold; the tests make them small, so that a small
// input has many chunks.
struct TParallelGzipLayout {
    std::size_t Chunk;    // compressed bytes a chunk
    std::size_t Overlap;  // bytes of the next chunk that its decode may read on into (<= Chunk)
    std::size_t Output;   // output room, in bytes; a symbol of the unknown window's output takes 2
    // The least size of a file, as stored, that is decompressed in chunks; 0: any data, a pipe's
    // too, once its first member's header is there.
    std::size_t Least;
};

// 512 KiB of compressed data a chunk, whose output, 2 bytes a symbol where the window's markers
// never die out, fits into the 8 MiB up to a ratio of 8 (text, records: 3 to 6); 8.8 MiB a chunk
// with its input, two chunks more than threads. Below 16 MiB the threads gain little (a file of
// 6 MB took 0.02 s either way, with 50 MiB more memory in chunks; one of 24 MB 0.04 s against
// 0.09 s).
inline constexpr TParallelGzipLayout kParallelGzipLayout{
    std::size_t{512} << 10, std::size_t{256} << 10, std::size_t{8} << 20, std::size_t{16} << 20};

// What became of a member's chunks, for the tests.
struct TParallelGzipCounts {
    std::size_t Joined = 0;       // chunks whose own decode was used
    std::size_t WithMarkers = 0;  // of them, those that referred into the window before them
    std::size_t ZlibBlocks = 0;   // calls of zlib, where no chunk's decode could be used
};

// The first member of the data is decompressed by the two-pass method on `threads` threads: each
// chunk's decode looks for its first block by trial and decodes on with the 32 KiB before it
// unknown, references into them kept as markers; the chunks' outputs are joined in order on the
// caller's thread, where the last 32 KiB of one resolve the markers of the next, and the
// member's CRC-32 and length are checked at its end. Where a chunk's start is not found, or its
// decode stops short, zlib decodes on from the end of the chunk before it, with the window known,
// until a chunk's start is met again; so the bytes and every error are zlib's. Files of fewer
// than `layout.Least` bytes and pipes, whose bytes are delivered as they come, and every member
// after the first, go to `oneThread`.
std::unique_ptr<TInflater> MakeParallelGzipInflater(unsigned threads,
                                                    const TParallelGzipLayout& layout,
                                                    std::unique_ptr<TInflater> oneThread,
                                                    TParallelGzipCounts* counts = nullptr);
