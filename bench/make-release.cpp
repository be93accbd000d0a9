// Writes a file of many records in the layout of NCBI's release files, for the benchmarks of
// whole files: each record a header of the usual lines with a page of features, a bare ORIGIN
// line as the release files write it, numbered lines of six blocks of ten residues, then "//".
// The records' lengths vary, so that their ends fall anywhere in a read block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kNucleotides = "acgt";

std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void AppendRecord(std::string& text, std::uint64_t number, std::uint32_t& state) {
    const std::uint64_t length = 500 + Next(state) % 8000;
    const std::string id = "BX" + std::to_string(100000 + number);
    text += "LOCUS       " + id + "               " + std::to_string(length) +
            " bp    DNA     linear   BCT 01-JAN-2026\n";
    text += "DEFINITION  Generated bacterial record number " + std::to_string(number) +
            " for throughput\n            measurements, complete sequence.\n";
    text += "ACCESSION   " + id + "\nVERSION     " + id + ".1\nKEYWORDS    .\n";
    text += "SOURCE      Generated data\n  ORGANISM  Generated data\n            Bacteria.\n";
    text += "FEATURES             Location/Qualifiers\n";
    text += "     source          1.." + std::to_string(length) + "\n";
    text += "                     /organism=\"Generated data\"\n";
    for (int gene = 0; gene < 6; ++gene) {
        text += "     gene            " + std::to_string(gene * 80 + 1) + ".." +
                std::to_string(gene * 80 + 70) + "\n";
        text += "                     /gene=\"gen" + std::to_string(gene) + "\"\n";
    }
    text += "ORIGIN\n";
    for (std::uint64_t first = 1; first <= length; first += 60) {
        const std::string position = std::to_string(first);
        text.append(9 - position.size(), ' ').append(position);
        for (std::uint64_t offset = first; offset < first + 60 && offset <= length; ++offset) {
            if ((offset - first) % 10 == 0) text += ' ';
            text += kNucleotides[Next(state) % kNucleotides.size()];
        }
        text += '\n';
    }
    text += "//\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT SIZE_MIB\n", argv[0]);
        return 2;
    }
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::string text;
    std::uint32_t state = 2026;
    std::uint64_t written = 0;
    for (std::uint64_t number = 1; written + text.size() < size; ++number) {
        AppendRecord(text, number, state);
        if (text.size() >= (1u << 20)) {
            written += std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
