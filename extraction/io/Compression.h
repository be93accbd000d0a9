// The compressed formats a source is read in and a target is written in: their magic numbers and
// the endings of their file names.
#pragma once

#include <cstddef>
#include <string_view>

enum TCompression { cpNone, cpGzip, cpXz, cpBzip2, cpZstd };

// Bytes enough to tell every format by its magic number.
inline constexpr std::size_t kLongestMagic = 6;

// The format whose magic number begins `firstBytes` (the first kLongestMagic bytes of the data,
// or all of shorter data); cpNone when no format's does.
TCompression CompressionOf(std::string_view firstBytes) noexcept;

// The ending of a file name that says the format (".gz", ".xz", ".bz2", ".zst"); empty for
// cpNone.
std::string_view NameEnding(TCompression compression) noexcept;

// The format whose ending `name` has; cpNone when none.
TCompression CompressionByName(std::string_view name) noexcept;
