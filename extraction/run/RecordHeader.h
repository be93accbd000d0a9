// The header lines that name a record: its identifier and its definition, for a FASTA entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads the lines before a start marker, piece by piece as the reader delivers them. Markup tags
// ("<...>") are removed from a line before it is looked at, so that a saved HTML page gives the
// record's own words. A header line begins with its keyword in the first column, followed by a
// space; of several lines with one keyword the last counts, and a LOCUS line begins a record's
// header afresh. Values are held in bounded memory: longer ones are cut.
class TRecordHeader {
  public:
    // The most bytes kept of a line, and of a value.
    static constexpr std::size_t kLineLimit = 8192;
    static constexpr std::size_t kValueLimit = 4096;

    TRecordHeader();

    // Takes the next piece of the current line.
    void Feed(std::string_view piece);
    // Ends the current line.
    void EndLine();
    // Forgets every header line: a LOCUS line begins a header afresh.
    void Clear();
    // Forgets every header line and the current line: a record has ended, and the lines after
    // its end marker begin the next record's header.
    void Reset();

    // The first word of the last VERSION line, else of ACCESSION, else of LOCUS; empty if none.
    std::string_view Id() const;
    // The DEFINITION line and its continuation lines, joined by single spaces, without a final
    // full stop; empty if none.
    std::string_view Definition() const;

  private:
    void TakeLine(std::string_view line);

    std::string line_;  // the current line as far as it is kept
    bool atLineStart_ = true;
    bool keeping_ = false;  // the current line may matter
    bool inDefinition_ = false;
    std::string locus_;
    std::string accession_;
    std::string version_;
    std::string definition_;
};
