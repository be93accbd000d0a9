// The character filter: a sequence line keeps everything but spaces and digits, and the end
// marker is a line that is "//" once they are gone.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "methods/SectionLines.h"

// The filter's step over the lines of one section, for a line in pieces as a long line arrives
// and for blocks of whole lines.
class TFilterStep {
  public:
    // Processes the next piece of the current line, advancing `out` past what it writes; `out`
    // needs room for the piece and kEndMarker.size() bytes more.
    void Feed(std::string_view piece, char*& out);
    // Ends the current line; returns whether it was the end marker, for which nothing is written.
    bool EndLine(char*& out);
    // Whole lines from the start of a line, as TSequenceStep::FeedLines takes them.
    const char* FeedLines(std::span<const std::string_view> runs, char*& out);
    // The same, but only the end marker is looked for: the lines before it give nothing. `room`
    // is as much room as FeedLines would need, for the lines that may be the end marker.
    const char* PassLines(std::span<const std::string_view> runs, char* room);

  private:
    template <bool Keep>
    const char* Lines(std::span<const std::string_view> runs, char*& out);

    // Until a line is known not to be the end marker, its first filtered bytes are held back.
    char held_[kEndMarker.size()] = {};
    std::size_t heldLength_ = 0;
    bool decided_ = false;
};
