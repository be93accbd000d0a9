// Decompression of gzip data, member after member, as `gzip -dc` reads a file.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

class TInflater {
  public:
    virtual ~TInflater() = default;

    // Takes compressed bytes from the front of `input` and writes what they decompress to at the
    // front of `output`, until one of them is used up or nothing more can be done with what is
    // there, or a member ends; both are advanced past what was used. Once a member has ended,
    // the next call with input begins the next member, so that the caller can look at what
    // follows a member first. Throws EDecompressionError for data that is not gzip or that is
    // damaged (a checksum or length that does not match, a reserved header flag included); what
    // `output` was advanced by before the throw was decompressed all the same.
    virtual void Inflate(std::string_view& input, std::span<char>& output) = 0;

    // Whether the data taken so far ends exactly where a member ends, so that the compressed
    // data may end here.
    virtual bool AtMemberEnd() const noexcept = 0;
};

// Makes a decompressor. The core only takes one from the program that reads compressed sources,
// so that a program that never decompresses (the window) links no decompression library.
using TInflaterFactory = std::function<std::unique_ptr<TInflater>()>;
