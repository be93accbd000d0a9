// What every method shares about the lines of a sequence section: the start-marker test, the end
// marker, and the stretch of memory that runs of whole lines span.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The line that ends a sequence section, for every method (the filter compares it after its
// removals).
inline constexpr std::string_view kEndMarker = "//";

// What a line is to the search for a start marker: "ORIGIN" followed by spaces (and, for the
// record-layout method, any text after them), "SQ", or the end of a record that had none.
enum TOriginLine {
    olOther,           // begins with none of the words below
    olOriginPrefix,    // "ORIGIN" followed directly by something other than a space
    olOriginText,      // "ORIGIN", spaces or TABs, then other text, or a TAB among them: the
                       // record-layout method's marker
    olLooseMarker,     // "ORIGIN" and any number of spaces but six: the filter's marker too
    olNcbiMarker,      // "ORIGIN" and six spaces, as NCBI writes it: every method's marker
    olSequenceHeader,  // "SQ" as a word (a space, a TAB or the line's end after it), as EMBL and
                       // UniProtKB write it: the record-layout method's
    olRecordEnd,       // "//" and nothing but spaces after it: the end of a record
};

// Tells what the line fed to it since the last EndLine is, for every method at once.
class TStartMarkerTest {
  public:
    void Feed(std::string_view piece);
    // Returns what the line just completed is, and starts a new line.
    TOriginLine EndLine();

  private:
    std::uint64_t length_ = 0;
    // Bytes from the line's start that fit the word its first byte chose ("ORIGIN", "SQ" or "//")
    // and the spaces after it.
    std::uint64_t fitting_ = 0;
    std::string_view word_;
    bool tabbed_ = false;  // a TAB is among the fitting bytes
};

// The runs of whole lines that the reader delivers, with what lies between them: they lie in
// order in one stretch of memory.
inline std::string_view StretchOf(std::span<const std::string_view> runs) {
    if (runs.empty()) return {};
    const char* end = runs.back().data() + runs.back().size();
    return {runs.front().data(), static_cast<std::size_t>(end - runs.front().data())};
}
