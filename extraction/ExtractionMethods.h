// The two extraction methods: how each recognises the sequence section and turns its lines into
// residue letters, for a line in one piece, in pieces as a long line arrives, or in blocks of
// whole lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ByteScan.h"
#include "ColumnRule.h"

enum TExtractionMethod {
    emNcbiOptimized,  // column method: drops fixed columns of NCBI's layout
    emIntelligent,    // character filter: drops every space and digit
};

// What a line is to the start markers, which are "ORIGIN" followed by spaces.
enum TOriginLine {
    olOther,         // does not begin with "ORIGIN"
    olOriginPrefix,  // "ORIGIN" followed by something other than spaces
    olLooseMarker,   // "ORIGIN" and any number of spaces but six: the filter's start marker
    olNcbiMarker,    // "ORIGIN" and six spaces, as NCBI writes it: both methods' start marker
};

// Tells what the line fed to it since the last EndLine is, for every method at once.
class TStartMarkerTest {
  public:
    void Feed(std::string_view piece);
    // Returns what the line just completed is, and starts a new line.
    TOriginLine EndLine();

  private:
    std::uint64_t length_ = 0;
    std::uint64_t fitting_ = 0;  // bytes from the line's start that fit "ORIGIN" and spaces
};

// Turns the sequence lines into chain bytes. One step lasts a whole run, so that each parameter
// text is converted at most once.
class TSequenceStep {
  public:
    TSequenceStep(TExtractionMethod method, TColumnParameters parameters)
        : method_(method), rule_(std::move(parameters)) {}

    // The room in bytes that Feed or EndLine needs at `out` for a piece of `size` bytes.
    static constexpr std::size_t Room(std::size_t size) { return size + kMarkerLength; }

    // Processes the next piece of the current line, advancing `out` past what it writes.
    void Feed(std::string_view piece, char*& out);
    // Ends the current line, advancing `out` past what it writes; returns whether the line was
    // the end marker, for which nothing is written.
    bool EndLine(char*& out);

    // The room that FeedLines needs at `out` for `runs`.
    static std::size_t LinesRoom(std::span<const std::string_view> runs);

    // Processes whole lines, from the start of a line on: runs of lines that each end in LF and
    // hold no CR, in order in one stretch of memory with nothing but LF bytes between two runs,
    // and kOverrun readable bytes after the last. When one of them is the end marker, returns
    // where the line after it begins (or the end of its run), having written what the lines
    // before it contribute; else nullptr. The lines after the end marker are left as they were.
    const char* FeedLines(std::span<const std::string_view> runs, char*& out);

  private:
    static constexpr std::size_t kMarkerLength = 2;

    void FeedColumns(std::string_view piece, char*& out);
    void FeedFiltered(std::string_view piece, char*& out);
    const char* FeedFilteredLines(std::string_view lines, char*& out);
    // The runs with what lies between them.
    static std::string_view Stretch(std::span<const std::string_view> runs);
    std::string_view Held() const { return {held_, heldLength_}; }

    TExtractionMethod method_;
    TColumnRule rule_;
    // Until a line is known not to be the end marker, its first bytes are held back: the raw
    // bytes for the column method, the filtered ones for the filter.
    char held_[kMarkerLength] = {};
    std::size_t heldLength_ = 0;
    bool decided_ = false;
    std::uint64_t position_ = 0;  // bytes of the line processed so far (column method)
};

// Returns whether `line` opens the sequence section under `method`: exactly "ORIGIN" and six
// spaces for the column method; "ORIGIN" and any number of trailing spaces for the filter.
bool IsStartMarker(TExtractionMethod method, std::string_view line);
// The same for a line that TStartMarkerTest has told apart.
bool IsStartMarker(TExtractionMethod method, TOriginLine line);

struct TLineResult {
    bool IsEndMarker = false;
    std::string Bytes;  // what the line contributes to the chain file; empty for the end marker
};

// Turns one sequence line into the bytes it contributes, or reports it as the end marker.
// The column method keeps position p (counted from 1) when p > indentation and
// (p - indentation) mod (block length + block separation) != 0, both computed in 32-bit two's
// complement; its end marker is the raw line "//". The filter removes every space and digit;
// its end marker is a line that is "//" after the removal.
// Throws EConvertError for a parameter text that is needed and not an integer, EDivByZero when
// block length plus block separation is 0 and a position beyond the indentation is reached.
TLineResult ProcessSequenceLine(TExtractionMethod method, std::string_view line,
                                const TColumnParameters& parameters);
