// The column method's kept-position rule, with its parameters converted once per run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The column method's parameters as the user typed them; each is converted only when its value
// is first needed, so a text that is never needed is never checked.
struct TColumnParameters {
    std::string Indentation = "10";
    std::string BlockLength = "10";
    std::string BlockSeparation = "1";
};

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

    // The same for a whole line that kOverrun readable bytes follow, with room for
    // line.size() + kOverrun bytes at `out`. Once both values are known and the layout is an
    // ordinary one, the line is cut up without any arithmetic per byte.
    char* ApplyToLine(std::string_view line, char* out);

  private:
    std::int32_t Indentation();
    std::int32_t Period();

    TColumnParameters parameters_;
    std::optional<std::int32_t> indentation_;
    std::optional<std::int32_t> period_;
    // Set once the layout allows blocks to be moved whole: a non-negative indentation and a
    // period of at most kOverrun + 1, so that the kept bytes of a period fit one wide move.
    bool wholeBlocks_ = false;
    std::size_t skip_ = 0;
    std::size_t stride_ = 0;
};
