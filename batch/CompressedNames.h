// The names the batch makes from a compressed source's: the source's name without the ending of
// its format.
#pragma once

#include <string>
#include <string_view>

#include "io/Compression.h"

// A decompressed source's file name without the ending of a compressed format
// ("gbpri1.seq.gz" -> "gbpri1.seq", "gbpri1.seq.zst" -> "gbpri1.seq"), whichever format the
// source turned out to be in; any other name as it is, and so is a name that is only the ending.
std::string WithoutCompressedExtension(std::string_view fileName);
