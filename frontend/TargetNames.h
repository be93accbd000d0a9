// Target names derived from source names, the same for the window and the command line.
#pragma once

#include <string>
#include <string_view>

// What the name of a chain file ends in.
inline constexpr std::string_view kChainExtension = ".ptn";

// The target proposed beside a source: the file name's extension replaced by "ptn"
// ("P01.html" -> "P01.ptn", "name." -> "name.ptn"). A file name without an extension, or whose
// only dot is its first character ("readme", ".hidden"), gets ".ptn" appended. Only the part
// after the last '/' is looked at; the folder part is never changed.
std::string DeriveTargetName(std::string_view sourceName);

// Whether `name` ends in exactly ".ptn"; the comparison is case-sensitive.
bool HasChainExtension(std::string_view name);
