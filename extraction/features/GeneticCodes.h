// The genetic codes of NCBI's taxonomy (its gc.prt), by number: which amino acid each codon
// stands for, which codons may start a protein and which end it.
#pragma once

#include <array>
#include <span>
#include <string_view>

struct TGeneticCode {
    int Number;
    std::string_view Name;
    // 64 letters each, the codons in the order TTT, TTC, TTA, TTG, TCT, ... GGG (the bases
    // in the order T, C, A, G):
    std::string_view Aminos;  // the amino acid of each codon, '*' for a stop
    std::string_view Starts;  // 'M' where the codon may start a protein, '-' elsewhere
    // '*' where the codon may end one: in a few codes (27, 28, 31) a codon that stands for an
    // amino acid inside a protein is a stop at its end.
    std::string_view Stops;
};

// The code of that number, or none: NCBI lists 1 to 6, 9 to 16 and 21 to 33.
const TGeneticCode* FindGeneticCode(int number) noexcept;

// Every code, in the order of their numbers.
std::span<const TGeneticCode> GeneticCodes() noexcept;

// How a code reads one codon, whose bases may be IUPAC's ambiguity letters (in either case; U
// is T). A codon whose every reading gives one amino acid is that amino acid; otherwise B
// (D or N), Z (E or Q) or J (I or L) where those cover its readings, else X.
struct TCodonReading {
    char Amino = 'X';
    bool Start = false;  // every reading is a start codon
    bool Stop = false;   // every reading is a stop codon at a protein's end
};
// ReadCodon for a codon that is not three plain bases.
TCodonReading ReadAmbiguousCodon(const TGeneticCode& code, char first, char second,
                                 char third) noexcept;

// The index of each base letter in a code's order (T, C, A, G; U is T; either case), 4 for any
// other byte: a codon of three plain bases is read by one look-up.
inline constexpr std::array<unsigned char, 256> kCodonBaseIndex = [] {
    std::array<unsigned char, 256> index{};
    index.fill(4);
    const char* const letters[] = {"TtUu", "Cc", "Aa", "Gg"};
    for (unsigned base = 0; base < 4; ++base) {
        for (const char* letter = letters[base]; *letter != 0; ++letter) {
            index[static_cast<unsigned char>(*letter)] = static_cast<unsigned char>(base);
        }
    }
    return index;
}();

// Inline, since a translation reads one a codon: most are three plain bases.
inline TCodonReading ReadCodon(const TGeneticCode& code, char first, char second,
                               char third) noexcept {
    const unsigned one = kCodonBaseIndex[static_cast<unsigned char>(first)];
    const unsigned two = kCodonBaseIndex[static_cast<unsigned char>(second)];
    const unsigned three = kCodonBaseIndex[static_cast<unsigned char>(third)];
    if ((one | two | three) < 4) {
        const unsigned index = one * 16 + two * 4 + three;
        return {code.Aminos[index], code.Starts[index] == 'M', code.Stops[index] == '*'};
    }
    return ReadAmbiguousCodon(code, first, second, third);
}

// The bases a nucleotide letter stands for, as a set of bits (T 1, C 2, A 4, G 8); 0 for a
// letter that is no base.
unsigned BaseSet(char letter) noexcept;
