// Decompression of compressed data, member after member (gzip's members, xz's and bzip2's
// streams, zstd's frames), as `gzip -dc`, `xz -dc`, `bzip2 -dc` and `zstd -dc` read a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "io/Compression.h"

class TInflater {
  public:
    virtual ~TInflater() = default;

    // Takes compressed bytes from the front of `input` and writes what they decompress to at the
    // front of `output`, until one of them is used up or nothing more can be done with what is
    // there, or a member ends; both are advanced past what was used. Once a member has ended,
    // the next call with input begins the next member, so that the caller can look at what
    // follows a member first. Throws EDecompressionError for data that is not of the format or
    // that is damaged (a checksum or length that does not match, a reserved header flag
    // included), std::bad_alloc when memory runs out; what `output` was advanced by before the
    // throw was decompressed all the same.
    virtual void Inflate(std::string_view& input, std::span<char>& output) = 0;

    // Whether the decompressor takes input ahead of its output now, without output room given:
    // one that works on threads of its own keeps them busy so.
    virtual bool WantsInput() const noexcept { return false; }

    // Tells, before the first Inflate, that the input is a file of `size` bytes, as stored.
    virtual void InputSize(std::uint64_t /*size*/) noexcept {}

    // Tells that no input follows what was offered, so that a decompressor that takes its input
    // far ahead of its output knows that what it holds is all there is.
    virtual void InputEnded() noexcept {}

    // Bytes that earlier calls took and that are to be offered again before any other input
    // (what followed a member that the decompressor read ahead of), once; they stay valid as
    // long as the decompressor. Asked after every Inflate.
    virtual std::string_view TakeBack() noexcept { return {}; }

    // Whether the data taken so far ends exactly where a member ends, so that the compressed
    // data may end here.
    virtual bool AtMemberEnd() const noexcept = 0;

    // Whether zero bytes after a member belong to the format, which the decompressor then takes
    // itself (xz's stream padding, in fours, between streams too); otherwise they are padding of
    // the source, which the caller may take only as its end.
    virtual bool TakesPadding() const noexcept { return false; }
};

// Makes a decompressor of the format a source's magic number shows. The core only takes one from
// the program that reads compressed sources, so that a program that never decompresses (the
// window) links no decompression library.
using TInflaterFactory = std::function<std::unique_ptr<TInflater>(TCompression)>;
