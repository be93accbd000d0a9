// The character filter's removal of spaces and digits.
#pragma once

#include <string_view>

// Writes `bytes` to `out` without their spaces and decimal digits; returns the end of what was
// written. `out` needs room for bytes.size() bytes and must not overlap them. CR bytes go as
// well: the reading convention drops them from every line, so the filter can do that on the way.
char* FilterResidues(std::string_view bytes, char* out);

// The same for a block of whole lines, dropping their LF bytes as well, so that lines which cannot
// be the end marker are filtered in one pass.
char* FilterResidueLines(std::string_view lines, char* out);

// Both without vector instructions; the vector versions must agree with it byte for byte.
char* FilterResiduesPortable(std::string_view bytes, char* out, bool dropLineFeeds);
