// The two extraction methods: how each recognises the sequence section and turns one of its
// lines into residue letters.
#pragma once

#include <string>
#include <string_view>

enum TExtractionMethod {
    emNcbiOptimized,  // column method: drops fixed columns of NCBI's layout
    emIntelligent,    // character filter: drops every space and digit
};

// The column method's parameters as the user typed them; each is converted only when its value
// is first needed, so a text that is never needed is never checked.
struct TColumnParameters {
    std::string Indentation = "10";
    std::string BlockLength = "10";
    std::string BlockSeparation = "1";
};

// Returns whether `line` opens the sequence section under `method`: exactly "ORIGIN" and six
// spaces for the column method; "ORIGIN" and any number of trailing spaces for the filter.
bool IsStartMarker(TExtractionMethod method, std::string_view line);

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
