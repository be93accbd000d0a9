// Conversion of a parameter text to a signed 32-bit integer.
#pragma once

#include <cstdint>
#include <string_view>

// Converts `text`: leading spaces, then either an optional sign and decimal digits within the
// signed 32-bit range, or a hexadecimal number after "$", "x", "X", "0x" or "0X" with at most
// eight significant digits, taken as two's complement. Nothing may follow the digits.
// Throws EConvertError("'TEXT' is not a valid integer value") for every other text.
std::int32_t TextToInteger(std::string_view text);
