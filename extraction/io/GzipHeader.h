// A gzip member's header, read as its bytes arrive, however the reads split it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// ISA-L's igzip reads a header only when it arrives whole (a sound header with FHCRC split
// between two calls is taken for a damaged one) and lets reserved flags pass; this reader takes it
// in any pieces and refuses what `gzip -t` and zlib refuse. It keeps no extra field, name or
// comment, so its memory does not grow with them.
class TGzipHeader {
  public:
    // Takes the header's bytes from the front of `input`, no byte after it; returns whether the
    // whole header has been taken. Throws EDecompressionError for a header that is not gzip's
    // (magic number, method), sets a reserved flag, or does not match its own check value.
    bool Take(std::string_view& input);

    // Makes ready for the next member's header.
    void Reset() noexcept;

  private:
    static constexpr std::size_t kFixedLength = 10;

    enum TPart { hpFixed, hpExtraLength, hpExtra, hpName, hpComment, hpCheck, hpDone };

    std::size_t TakeOfPart(std::string_view input) noexcept;
    void EndPart();
    bool Present(TPart part) const noexcept;

    TPart part_ = hpFixed;
    // Bytes of the part still to come; 1 in a name or comment until its zero.
    std::size_t left_ = kFixedLength;
    std::array<unsigned char, 10> field_{};  // the part's bytes, where they are looked at
    std::size_t fieldLength_ = 0;
    unsigned flags_ = 0;
    std::size_t extraLength_ = 0;
    std::uint32_t check_ = 0;  // CRC-32 of the header's bytes so far, for FHCRC
};
