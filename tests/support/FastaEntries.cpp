// The entries of a FASTA text.
#include "FastaEntries.h"

std::vector<TFastaEntry> FastaEntriesOf(std::string_view fasta) {
    std::vector<TFastaEntry> entries;
    for (std::size_t at = 0; at < fasta.size();) {
        std::size_t end = fasta.find('\n', at);
        if (end == std::string_view::npos) end = fasta.size();
        const std::string_view line = fasta.substr(at, end - at);
        at = end + 1;
        if (line.starts_with('>')) {
            entries.push_back({std::string(line), "", {}});
        } else if (!entries.empty()) {
            entries.back().Residues += line;
            entries.back().LineLengths.push_back(line.size());
        }
    }
    return entries;
}
