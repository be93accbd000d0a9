// The column method: the positions of a sequence line it keeps, with its parameters converted once
// per run, and its step over the lines of a section; its end marker is the raw line "//".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "methods/SectionLines.h"

// The parameters' texts when none are given, NCBI's layout: the numbering in the first 10 columns,
// then blocks of 10 letters one blank apart. The window shows them in its fields at start, and the
// command line and the Python package take them when a parameter is left out.
inline constexpr std::string_view kDefaultIndentation = "10";
inline constexpr std::string_view kDefaultBlockLength = "10";
inline constexpr std::string_view kDefaultBlockSeparation = "1";

// The column method's parameters as the user typed them; each is converted only when its value
// is first needed, so a text that is never needed is never checked.
struct TColumnParameters {
    std::string Indentation{kDefaultIndentation};
    std::string BlockLength{kDefaultBlockLength};
    std::string BlockSeparation{kDefaultBlockSeparation};
};

// What the rule knows of the column layout: the parameter values converted so far, and what
// follows from them.
struct TColumnLayout {
    std::optional<std::int32_t> Indentation;
    // Block length plus block separation, in 32-bit two's complement.
    std::optional<std::int32_t> Period;
    // Set once both values are known and the layout is an ordinary one (an indentation of 0 or
    // more, a period of 2 to 17): then a whole line is cut up without arithmetic per byte, as
    // past its first Skip bytes every Stride bytes give their first Stride - 1 in one move.
    struct TWholeMoves {
        std::size_t Skip = 0;
        std::size_t Stride = 0;
    };
    std::optional<TWholeMoves> WholeMoves;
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

    // The same for runs of whole lines, each line ending in LF, up to the first line that equals
    // `stopLine`, which gets nothing; returns where that line starts, or nullptr when none does.
    // The runs lie in order in one stretch of memory that kOverrun readable bytes follow; `out`
    // needs room for the stretch's size and kOverrun bytes more, and is advanced past what is
    // written. An ordinary layout takes the whole moves.
    const char* ApplyToLines(std::span<const std::string_view> runs, std::string_view stopLine,
                             char*& out);

  private:
    // One whole line, with the room and the readable bytes after it that ApplyToLines has.
    char* ApplyToLine(std::string_view line, char* out);
    // Converts what a stretch of a line that ends at `lastPosition` needs, and works out what
    // follows once both values are known. Throws EConvertError for a text that does not
    // convert, EDivByZero when the stretch reaches beyond the indentation and the period is 0.
    const TColumnLayout& LayoutUpTo(std::uint64_t lastPosition);
    // A whole line by the layout's whole moves.
    static char* MoveWhole(std::string_view line, TColumnLayout::TWholeMoves moves, char* out);

    TColumnParameters parameters_;
    TColumnLayout layout_;
};

// The column method's step over the lines of one section, for a line in pieces as a long line
// arrives and for blocks of whole lines.
class TColumnStep {
  public:
    explicit TColumnStep(TColumnParameters parameters) : rule_(std::move(parameters)) {}

    // Processes the next piece of the current line, advancing `out` past what it writes; `out`
    // needs room for the piece and kEndMarker.size() bytes more.
    void Feed(std::string_view piece, char*& out);
    // Ends the current line; returns whether it was the end marker, for which nothing is written.
    bool EndLine(char*& out);
    // Whole lines from the start of a line, as TSequenceStep::FeedLines takes them.
    const char* FeedLines(std::span<const std::string_view> runs, char*& out);

  private:
    std::string_view Held() const { return {held_, heldLength_}; }

    TColumnRule rule_;
    // Until a line is known not to be the end marker, its first raw bytes are held back.
    char held_[kEndMarker.size()] = {};
    std::size_t heldLength_ = 0;
    bool decided_ = false;
    std::uint64_t position_ = 0;  // bytes of the line processed so far
};
