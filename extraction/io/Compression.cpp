// The formats' magic numbers and file name endings.
#include "io/Compression.h"

#include <array>

namespace {

struct TFormat {
    TCompression Compression;
    std::string_view Ending;
};

constexpr std::array<TFormat, 4> kFormats = {{
    {cpGzip, ".gz"},
    {cpXz, ".xz"},
    {cpBzip2, ".bz2"},
    {cpZstd, ".zst"},
}};

// A zstd skippable frame (its magic number's low four bits are free) may come first, as before
// any other frame; libzstd passes over it.
bool BeginsSkippableFrame(std::string_view bytes) noexcept {
    return bytes.size() >= 4 && (static_cast<unsigned char>(bytes[0]) & 0xf0) == 0x50 &&
           bytes.substr(1, 3) == "\x2a\x4d\x18";
}

}  // namespace

TCompression CompressionOf(std::string_view firstBytes) noexcept {
    using namespace std::string_view_literals;
    if (firstBytes.starts_with("\x1f\x8b"sv)) return cpGzip;
    if (firstBytes.starts_with("\xfd"
                               "7zXZ\0"sv))
        return cpXz;
    // "BZh" and the block size, '1' to '9' (hundreds of kB).
    if (firstBytes.size() >= 4 && firstBytes.starts_with("BZh"sv) && firstBytes[3] >= '1' &&
        firstBytes[3] <= '9') {
        return cpBzip2;
    }
    if (firstBytes.starts_with("\x28\xb5\x2f\xfd"sv) || BeginsSkippableFrame(firstBytes)) {
        return cpZstd;
    }
    return cpNone;
}

std::string_view NameEnding(TCompression compression) noexcept {
    for (const TFormat& format : kFormats) {
        if (format.Compression == compression) return format.Ending;
    }
    return {};
}

TCompression CompressionByName(std::string_view name) noexcept {
    for (const TFormat& format : kFormats) {
        if (name.ends_with(format.Ending)) return format.Compression;
    }
    return cpNone;
}
