// Removing one class of bytes from a stretch and packing the rest together, in order.
#pragma once

#include <string_view>

#include "vectors/CpuFeatures.h"

// The classes of bytes that PackBytes leaves out.
enum TDroppedBytes {
    dbCarriageReturns,           // CR, which the reading convention drops from every line
    dbSpacesAndDigits,           // what the character filter drops from a line
    dbSpacesDigitsAndLineFeeds,  // the same for a block of lines, whose LFs go as well
};

// Writes the bytes of `bytes` that are not of the class `dropped` to `out`, in order; returns the
// end of what was written. Nothing is written beyond out + bytes.size(). `out` may be
// bytes.data() itself, which packs the stretch in place, but must not overlap it otherwise.
// Uses vector instructions where the CPU has them.
char* PackBytes(TDroppedBytes dropped, std::string_view bytes, char* out);

// The same with no wider vector instructions than `level`, which must not be wider than
// VectorLevel(): every level must give the same bytes as vlPortable, the plain byte loop.
char* PackBytesWith(TVectorLevel level, TDroppedBytes dropped, std::string_view bytes, char* out);
