// The record-layout method's own rules: each record's section starts at its layout's own line,
// ORIGIN for GenBank/GenPept or SQ for EMBL/ENA and UniProtKB, and its lines are the filter's (a
// lone CR ends a line too, which the reader does when asked: io/LineReader).
#pragma once

#include "methods/SectionLines.h"

// Whether a line opens the section: "ORIGIN" as its first word, whatever follows it (old records
// write "ORIGIN      57 bp upstream of PvuII site."), or "SQ".
constexpr bool IsAutoStartMarker(TOriginLine line) {
    return line == olNcbiMarker || line == olLooseMarker || line == olOriginText ||
           line == olSequenceHeader;
}
