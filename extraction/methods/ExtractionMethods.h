// The extraction methods as the run uses them: the choice of method, the sequence step that turns
// a section's lines into residue letters by the chosen method (each method's rules live in its own
// unit: ColumnMethod, FilterMethod), and the single-line functions built on it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "methods/AutoMethod.h"
#include "methods/ColumnMethod.h"
#include "methods/FilterMethod.h"
#include "methods/SectionLines.h"
#include "vectors/ByteScan.h"

enum TExtractionMethod {
    emNcbiOptimized,  // column method: drops fixed columns of NCBI's layout
    emIntelligent,    // character filter: drops every space and digit
    // each record by its own layout (AutoMethod): its own start marker, the filter's lines
    emAuto,
};

// Turns the sequence lines into chain bytes by the chosen method. One step lasts a whole run, so
// that each parameter text is converted at most once. Every call branches once on the method:
// the record-layout method's lines are the filter's.
class TSequenceStep {
  public:
    TSequenceStep(TExtractionMethod method, TColumnParameters parameters)
        : method_(method), column_(std::move(parameters)) {}

    // The room in bytes that Feed or EndLine needs at `out` for a piece of `size` bytes.
    static constexpr std::size_t Room(std::size_t size) { return size + kEndMarker.size(); }

    // Processes the next piece of the current line, advancing `out` past what it writes.
    void Feed(std::string_view piece, char*& out) {
        if (method_ == emNcbiOptimized) {
            column_.Feed(piece, out);
        } else {
            filter_.Feed(piece, out);
        }
    }
    // Ends the current line, advancing `out` past what it writes; returns whether the line was
    // the end marker, for which nothing is written.
    bool EndLine(char*& out) {
        return method_ == emNcbiOptimized ? column_.EndLine(out) : filter_.EndLine(out);
    }

    // The room that FeedLines needs at `out` for `runs`.
    static std::size_t LinesRoom(std::span<const std::string_view> runs) {
        return StretchOf(runs).size() + kOverrun;
    }

    // Processes whole lines, from the start of a line on: runs of lines that each end in LF and
    // hold no CR, in order in one stretch of memory with nothing but LF bytes between two runs,
    // and kOverrun readable bytes after the last. When one of them is the end marker, returns
    // where the line after it begins (or the end of its run), having written what the lines
    // before it contribute; else nullptr. The lines after the end marker are left as they were.
    const char* FeedLines(std::span<const std::string_view> runs, char*& out) {
        return method_ == emNcbiOptimized ? column_.FeedLines(runs, out)
                                          : filter_.FeedLines(runs, out);
    }
    // FeedLines for lines whose letters are dropped (a record read but not written): `room`
    // is LinesRoom(runs) bytes that may be written over, and nothing comes of it. The filter's
    // lines are only looked at for the end marker.
    const char* PassLines(std::span<const std::string_view> runs, char* room) {
        return method_ == emNcbiOptimized ? column_.FeedLines(runs, room)
                                          : filter_.PassLines(runs, room);
    }

  private:
    TExtractionMethod method_;
    TColumnStep column_;
    TFilterStep filter_;
};

// Returns whether `line` opens the sequence section under `method`: exactly "ORIGIN" and six
// spaces for the column method; "ORIGIN" and any number of trailing spaces for the filter;
// "ORIGIN" or "SQ" as the line's first word, whatever follows, for the record-layout method.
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
// its end marker is a line that is "//" after the removal; the record-layout method's lines are
// the filter's.
// Throws EConvertError for a parameter text that is needed and not an integer, EDivByZero when
// block length plus block separation is 0 and a position beyond the indentation is reached.
TLineResult ProcessSequenceLine(TExtractionMethod method, std::string_view line,
                                const TColumnParameters& parameters);
