// What every method shares about the lines of a sequence section: the start-marker test, the end
// marker, and the stretch of memory that runs of whole lines span.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The line that ends a sequence section, for every method (the filter compares it after its
// removals).
inline constexpr std::string_view kEndMarker = "//";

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

// The runs of whole lines that the reader delivers, with what lies between them: they lie in
// order in one stretch of memory.
inline std::string_view StretchOf(std::span<const std::string_view> runs) {
    if (runs.empty()) return {};
    const char* end = runs.back().data() + runs.back().size();
    return {runs.front().data(), static_cast<std::size_t>(end - runs.front().data())};
}
