// Data of every compressed format made for the tests, and read back, by the formats' own
// libraries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/Compression.h"

// The compressed formats, for tables of cases.
inline constexpr TCompression kCompressedFormats[] = {cpGzip, cpXz, cpBzip2, cpZstd};

// The format's name, for the messages of a test.
const char* FormatName(TCompression compression);

// One member of `compression` (a gzip member, an xz or bzip2 stream, a zstd frame) holding
// `bytes`, with the format's checks.
std::string CompressedMember(TCompression compression, std::string_view bytes);

// What every member of `stored` holds, one after the other, as the format's own tool reads it
// (xz: with stream padding). Throws std::runtime_error for data that is not whole members.
std::string Decompressed(TCompression compression, std::string_view stored);

struct TDamagedMember {
    std::string Name;
    std::string Stored;
};

// The member of `bytes`, damaged in ways the format's checks catch: cut short in its data and
// at its end, a changed byte in the middle, a changed checksum.
std::vector<TDamagedMember> DamagedMembersOf(TCompression compression, std::string_view bytes);
