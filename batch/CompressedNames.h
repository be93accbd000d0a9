// What a file's name says of its compression: the one place of the rule, for every target the
// batch writes and every name it makes from a source's.
#pragma once

#include <string>
#include <string_view>

// Whether a target of this name is written compressed: it ends in ".gz".
bool NamesCompressedFile(std::string_view name);

// A decompressed source's file name without the extension that told its compression
// ("gbpri1.seq.gz" -> "gbpri1.seq"); any other name as it is, and so is a name that is only the
// extension.
std::string WithoutCompressedExtension(std::string_view fileName);
