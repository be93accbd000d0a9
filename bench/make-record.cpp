// Writes a large record in GenBank layout, for the benchmarks: a short header, the ORIGIN line,
// numbered lines of six blocks of ten residues, then "//". With "long-line" the whole sequence
// stands on one line without a break. Two shapes stress the CR rule: "lone-crs" is the ORIGIN
// line, one line of nothing but CR bytes and "//"; "cr-in-lines" repeats one line that holds
// three CRs that are not line ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kNucleotides = "acgt";
constexpr std::string_view kAminoAcids = "ACDEFGHIKLMNPQRSTVWY";
constexpr std::string_view kCrInLine =
    "        1 acgt\racgta cgtacg\rtacg acgtacgtac gtacgtacgt\r acgtacgtac gtacgtacgt\n";

// Writes `text` once the buffer holds a megabyte, and clears it; returns the bytes written.
std::uint64_t WriteFull(std::string& text, std::FILE* out) {
    if (text.size() < (1u << 20)) return 0;
    const std::uint64_t written = std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s OUT SIZE_MIB nucleotide|protein "
                     "lf|crlf|long-line|lone-crs|cr-in-lines\n",
                     argv[0]);
        return 2;
    }
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
    const std::string_view alphabet =
        std::string_view(argv[3]) == "protein" ? kAminoAcids : kNucleotides;
    const std::string_view layout = argv[4];
    const std::string_view lineEnd = layout == "crlf" ? "\r\n" : "\n";
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::string text;
    std::uint64_t written = 0;
    if (layout == "lone-crs") {
        text = "ORIGIN      \n";
        while (written + text.size() < size) {
            text.append(std::min<std::uint64_t>(size - written - text.size(), 1u << 20), '\r');
            written += WriteFull(text, out);
        }
        text.append("\n//\n");
        std::fwrite(text.data(), 1, text.size(), out);
        return std::fclose(out) == 0 ? 0 : 1;
    }
    for (const std::string_view header :
         {"LOCUS       BENCH01              1000000 bp    DNA     linear   UNA 01-JAN-2026",
          "DEFINITION  Generated record for throughput measurements.", "ORIGIN      "}) {
        text.append(header).append(lineEnd);
    }
    std::uint32_t state = 12345;
    for (std::uint64_t first = 1; written + text.size() < size; first += 60) {
        if (layout == "cr-in-lines") {
            text.append(kCrInLine);
            written += WriteFull(text, out);
            continue;
        }
        if (layout != "long-line") {
            const std::string number = std::to_string(first);
            text.append(number.size() < 9 ? 9 - number.size() : 0, ' ').append(number);
        }
        for (int block = 0; block < 6; ++block) {
            text.push_back(' ');
            for (int residue = 0; residue < 10; ++residue) {
                state = state * 1664525u + 1013904223u;
                text.push_back(alphabet[(state >> 24) % alphabet.size()]);
            }
        }
        if (layout != "long-line") text.append(lineEnd);
        written += WriteFull(text, out);
    }
    if (layout == "long-line") text.append(lineEnd);
    text.append("//").append(lineEnd);
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
