// The column method's kept-position rule, with its parameters converted once per run.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ExtractionMethods.h"

// Keeps position p of a line when p > indentation and (p - indentation) mod (block length +
// block separation) != 0, the difference and the sum taken in 32-bit two's complement.
// Each parameter text is converted when its value is first needed and never again: the
// indentation at the first byte examined, block length then separation at the first byte
// beyond the indentation.
class TColumnRule {
  public:
    explicit TColumnRule(TColumnParameters parameters) : parameters_(std::move(parameters)) {}

    // Writes to `out` the bytes of `bytes` at kept positions, where bytes[0] is at position
    // `firstPosition` (counted from 1) of its line; returns the end of what was written.
    // `out` needs room for bytes.size() bytes. Throws EConvertError or EDivByZero.
    char* Apply(std::string_view bytes, std::uint64_t firstPosition, char* out);

  private:
    std::int32_t Indentation();
    std::int32_t Period();

    TColumnParameters parameters_;
    std::optional<std::int32_t> indentation_;
    std::optional<std::int32_t> period_;
};
