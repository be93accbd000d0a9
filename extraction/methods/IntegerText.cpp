// TextToInteger: the conversion of a column parameter's text.
#include "methods/IntegerText.h"

#include <cstdint>

#include "Errors.h"

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns the length of the hexadecimal prefix at the start of `text`, or 0 when there is none.
std::size_t HexPrefixLength(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) return 2;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
    return 0;
}

}  // namespace

std::int32_t TextToInteger(std::string_view text) {
    const auto fail = [text] { return EConvertError(text); };
    std::string_view rest = text;
    while (rest.starts_with(' ')) rest.remove_prefix(1);

    if (const std::size_t prefix = HexPrefixLength(rest); prefix != 0) {
        rest.remove_prefix(prefix);
        if (rest.empty()) throw fail();
        std::uint32_t value = 0;
        int significant = 0;
        for (const char c : rest) {
            const int digit = HexDigitValue(c);
            if (digit < 0) throw fail();
            if (value != 0 || digit != 0) ++significant;
            if (significant > 8) throw fail();
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);
    }

    const bool negative = rest.starts_with('-');
    if (negative || rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) throw fail();
    // The magnitude of INT32_MIN is one more than INT32_MAX, so the limit depends on the sign.
    const std::uint32_t limit = negative ? std::uint32_t{1} << 31 : (std::uint32_t{1} << 31) - 1;
    std::uint32_t magnitude = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') throw fail();
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (magnitude > (limit - digit) / 10) throw fail();
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<std::int32_t>(0u - magnitude)
                    : static_cast<std::int32_t>(magnitude);
}
