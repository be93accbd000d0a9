// What a file's name says of its compression: the one place of the rule, for every target the
// batch writes and every name it makes from a source's.
#pragma once

#include <string>
#include <string_view>

#include "io/Compression.h"

// The format a target of this name is written in: the one its ending names (".gz", ".xz",
// ".bz2", ".zst"), or cpNone.
TCompression CompressionNamedBy(std::string_view name);

// A decompressed source's file name without the ending of a compressed format
// ("gbpri1.seq.gz" -> "gbpri1.seq", "gbpri1.seq.zst" -> "gbpri1.seq"), whichever format the
// source turned out to be in; any other name as it is, and so is a name that is only the ending.
std::string WithoutCompressedExtension(std::string_view fileName);
