// The character filter's removal of spaces and digits.
#pragma once

#include <string_view>

// Writes `bytes` to `out` without their spaces and decimal digits; returns the end of what was
// written. `out` needs room for bytes.size() bytes and must not overlap them.
char* FilterResidues(std::string_view bytes, char* out);

// The same without vector instructions; the vector version must agree with it byte for byte.
char* FilterResiduesPortable(std::string_view bytes, char* out);
