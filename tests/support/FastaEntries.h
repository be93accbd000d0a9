// The entries of a FASTA text, as the tests read back what the program wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TFastaEntry {
    std::string Header;                    // the header line, its '>' included
    std::string Residues;                  // the entry's lines joined
    std::vector<std::size_t> LineLengths;  // of each of those lines, in order
};

// The entries of `fasta`, whose lines end at LF (the last may end at the text's end); lines
// before the first header belong to no entry and are passed over.
std::vector<TFastaEntry> FastaEntriesOf(std::string_view fasta);
