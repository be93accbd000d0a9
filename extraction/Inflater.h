// Decompression of gzip data, member after member, as `gzip -dc` reads a file.
#pragma once

#include <memory>
#include <span>
#include <string_view>

class TInflater {
  public:
    virtual ~TInflater() = default;

    // Takes compressed bytes from the front of `input` and writes what they decompress to at the
    // front of `output`, until one of them is used up or nothing more can be done with what is
    // there; both are advanced past what was used. A member that ends is followed by the next
    // one as soon as input for it arrives. Throws EDecompressionError for data that is not gzip
    // or that is damaged (a checksum or length that does not match included).
    virtual void Inflate(std::string_view& input, std::span<char>& output) = 0;

    // Whether the data taken so far ends exactly where a member ends, so that the compressed
    // data may end here.
    virtual bool AtMemberEnd() const noexcept = 0;
};

// The fastest decompressor the build has: ISA-L's igzip where it is available, else zlib.
std::unique_ptr<TInflater> MakeInflater();

// Each decompressor by itself, for the tests that hold them to the same results.
#if defined(RAVELIND_HAVE_ISAL)
std::unique_ptr<TInflater> MakeIsalInflater();
#endif
std::unique_ptr<TInflater> MakeZlibInflater();
