// The genetic codes as NCBI's gc.prt lists them (its "ncbieaa" and "sncbieaa" lines), and the
// reading of a codon with ambiguous bases.
#include "features/GeneticCodes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>

namespace {

// Holds the genetic codes as a constant table and works out what a codon means when its letters
// may be ambiguous. A reading starts from a row picked by FindGeneticCode or taken from
// GeneticCodes; BaseSet turns the three letters into bit sets, and ReadAmbiguousCodon walks every
// plain codon those sets allow and merges the results. Bit n of a set and digit n of a codon's
// index mean the same base, in the order T, C, A, G, so the two must change together. A row's
// three strings are read at the same index with no bounds check, so they must stay aligned and 64
// characters long. The table is never written after it is built, and the functions keep no state
// between calls.
constexpr TGeneticCode kCodes[] = {
    {1, "Standard", "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "---M---------------M---------------M----------------------------",
     "----------**--*-------------------------------------------------"},
    {2, "Vertebrate Mitochondrial",
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG",
     "--------------------------------MMMM---------------M------------",
     "----------**----------------------------------**----------------"},
    {3, "Yeast Mitochondrial", "FFLLSSSSYY**CCWWTTTTPPPPHHQQRRRRIIMMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "----------------------------------MM---------------M------------",
     "----------**----------------------------------------------------"},
    {4, "Mold Mitochondrial", "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "--MM---------------M------------MMMM---------------M------------",
     "----------**----------------------------------------------------"},
    {5, "Invertebrate Mitochondrial",
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSSSVVVVAAAADDEEGGGG",
     "---M----------------------------MMMM---------------M------------",
     "----------**----------------------------------------------------"},
    {6, "Ciliate Nuclear", "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "--------------*-------------------------------------------------"},
    {9, "Echinoderm Mitochondrial",
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG",
     "-----------------------------------M---------------M------------",
     "----------**----------------------------------------------------"},
    {10, "Euplotid Nuclear", "FFLLSSSSYY**CCCWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "----------**----------------------------------------------------"},
    {11, "Bacterial", "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "---M---------------M------------MMMM---------------M------------",
     "----------**--*-------------------------------------------------"},
    {12, "Alternative Yeast Nuclear",
     "FFLLSSSSYY**CC*WLLLSPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-------------------M---------------M----------------------------",
     "----------**--*-------------------------------------------------"},
    {13, "Ascidian Mitochondrial",
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSGGVVVVAAAADDEEGGGG",
     "---M------------------------------MM---------------M------------",
     "----------**----------------------------------------------------"},
    {14, "Alternative Flatworm Mitochondrial",
     "FFLLSSSSYYY*CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "-----------*----------------------------------------------------"},
    {15, "Blepharisma Macronuclear",
     "FFLLSSSSYY*QCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "----------*---*-------------------------------------------------"},
    {16, "Chlorophycean Mitochondrial",
     "FFLLSSSSYY*LCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "----------*---*-------------------------------------------------"},
    {21, "Trematode Mitochondrial",
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNNKSSSSVVVVAAAADDEEGGGG",
     "-----------------------------------M---------------M------------",
     "----------**----------------------------------------------------"},
    {22, "Scenedesmus obliquus Mitochondrial",
     "FFLLSS*SYY*LCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "------*---*---*-------------------------------------------------"},
    {23, "Thraustochytrium Mitochondrial",
     "FF*LSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "--------------------------------M--M---------------M------------",
     "--*-------**--*-------------------------------------------------"},
    {24, "Pterobranchia Mitochondrial",
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSSKVVVVAAAADDEEGGGG",
     "---M---------------M---------------M---------------M------------",
     "----------**----------------------------------------------------"},
    {25, "Candidate Division SR1",
     "FFLLSSSSYY**CCGWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "---M-------------------------------M---------------M------------",
     "----------**----------------------------------------------------"},
    {26, "Pachysolen tannophilus Nuclear",
     "FFLLSSSSYY**CC*WLLLAPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-------------------M---------------M----------------------------",
     "----------**--*-------------------------------------------------"},
    {27, "Karyorelict Nuclear", "FFLLSSSSYYQQCCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "--------------*-------------------------------------------------"},
    {28, "Condylostoma Nuclear", "FFLLSSSSYYQQCCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "----------**--*-------------------------------------------------"},
    {29, "Mesodinium Nuclear", "FFLLSSSSYYYYCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "--------------*-------------------------------------------------"},
    {30, "Peritrich Nuclear", "FFLLSSSSYYEECC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "--------------*-------------------------------------------------"},
    {31, "Blastocrithidia Nuclear",
     "FFLLSSSSYYEECCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "-----------------------------------M----------------------------",
     "----------**----------------------------------------------------"},
    {32, "Balanophoraceae Plastid",
     "FFLLSSSSYY*WCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG",
     "---M---------------M------------MMMM---------------M------------",
     "----------*---*-------------------------------------------------"},
    {33, "Cephalodiscidae Mitochondrial",
     "FFLLSSSSYYY*CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSSKVVVVAAAADDEEGGGG",
     "---M---------------M---------------M---------------M------------",
     "-----------*----------------------------------------------------"},
};

}  // namespace

// Compares the numbers one by one, because they have gaps and cannot serve as an index: 16 is
// followed by 21. The pointer leads into the constant table, so it stays valid for the whole run
// and the caller must not free it.
const TGeneticCode* FindGeneticCode(int number) noexcept {
    for (const TGeneticCode& code : kCodes) {
        if (code.Number == number) return &code;
    }
    // Reached for a number in a gap, such as 7, as well as for zero or a negative one; the caller
    // has to test for it before reading a codon.
    return nullptr;
}

// A view of the table itself, with nothing copied. Its order is simply that of the rows, so a new
// row has to go in at its number's place.
std::span<const TGeneticCode> GeneticCodes() noexcept { return kCodes; }

// An ambiguity letter gives the union of its bases' bits: R is A or G, so 4 | 8 = 12. The result
// can be tested bit by bit, as ReadAmbiguousCodon does.
unsigned BaseSet(char letter) noexcept {
    // Setting bit 0x20 turns a capital ASCII letter into its small one, so the cases below need
    // only small letters. No other ASCII character becomes a letter this way.
    switch (letter | 0x20) {
        case 't':
        case 'u':
            return 1;
        case 'c':
            return 2;
        case 'a':
            return 4;
        case 'g':
            return 8;
        case 'y':
            return 1 | 2;
        case 'r':
            return 4 | 8;
        case 'w':
            return 1 | 4;
        case 's':
            return 2 | 8;
        case 'k':
            return 1 | 8;
        case 'm':
            return 2 | 4;
        case 'b':
            return 1 | 2 | 8;
        case 'd':
            return 1 | 4 | 8;
        case 'h':
            return 1 | 2 | 4;
        case 'v':
            return 2 | 4 | 8;
        case 'n':
            return 1 | 2 | 4 | 8;
        default:
            // Gaps, digits and letters such as X land here; the empty set lets the caller tell
            // them from N, which allows all four bases.
            return 0;
    }
}

// Tries each combination of the bases allowed, from one for plain letters to 64 for NNN. Amino,
// Start and Stop are settled separately: in code 1, HTG covers TTG, CTG and ATG, which are all
// starts, so Start is true although L and M together leave Amino at X.
TCodonReading ReadAmbiguousCodon(const TGeneticCode& code, char first, char second,
                                 char third) noexcept {
    const std::array<unsigned, 3> sets{BaseSet(first), BaseSet(second), BaseSet(third)};
    // Must come before the loops. With an empty set they would visit no codon, leaving Start and
    // Stop true and no amino acid bit to decode. The default reading is X, neither start nor stop.
    if (sets[0] == 0 || sets[1] == 0 || sets[2] == 0) return {};
    // The amino acids of every reading, as bits of their letters ('*' on its own).
    std::uint32_t aminos = 0;
    // Both flags begin true and are cleared by the first reading that disagrees. This is sound
    // because at least one codon is visited once the sets are known not to be empty.
    bool start = true;
    bool stop = true;
    for (unsigned a = 0; a < 4; ++a) {
        // Skips a base the letter does not allow. The loop counter is both the bit tested here and
        // the base's digit in the index below.
        if ((sets[0] & (1u << a)) == 0) continue;
        for (unsigned b = 0; b < 4; ++b) {
            if ((sets[1] & (1u << b)) == 0) continue;
            for (unsigned c = 0; c < 4; ++c) {
                if ((sets[2] & (1u << c)) == 0) continue;
                // The first base weighs 16, the second 4 and the third 1, as in ReadCodon: ATG is
                // 2 * 16 + 0 * 4 + 3 = 35.
                const unsigned index = a * 16 + b * 4 + c;
                const char amino = code.Aminos[index];
                // Letters A to Z take bits 0 to 25, so the stop gets bit 26. Repeated amino acids
                // set the same bit again, which is how YTR in code 1, with four codons for L,
                // still ends with a single bit. The shift relies on the table holding nothing but
                // capitals and '*'.
                aminos |= amino == '*' ? 1u << 26 : 1u << (amino - 'A');
                start = start && code.Starts[index] == 'M';
                // Taken from Stops and not from the '*' in Aminos, since the two can differ. In
                // code 27, TGR reads W both ways, yet Stop is false because TGA is marked as a
                // stop and TGG is not.
                stop = stop && code.Stops[index] == '*';
            }
        }
    }
    const auto bit = [](char letter) { return std::uint32_t{1} << (letter - 'A'); };
    TCodonReading reading;
    reading.Start = start;
    reading.Stop = stop;
    // Clearing the lowest set bit leaves zero when just one bit was set, so all readings agreed.
    if ((aminos & (aminos - 1)) == 0) {
        // The position of the bit gives the letter back: bit 11 is 'A' + 11 = 'L'. Bit 26 needs
        // its own branch, as 'A' + 26 is not a letter.
        reading.Amino =
            aminos == 1u << 26 ? '*' : static_cast<char>('A' + std::countr_zero(aminos));
    } else if (aminos == (bit('D') | bit('N'))) {
        // The match is exact. In code 1, RAY covers N and D and gives B, while RAN adds K and E
        // and stays X.
        reading.Amino = 'B';
    } else if (aminos == (bit('E') | bit('Q'))) {
        // In code 1, SAR gets here: CAA and CAG are Q, GAA and GAG are E.
        reading.Amino = 'Z';
    } else if (aminos == (bit('I') | bit('L'))) {
        reading.Amino = 'J';
    }
    // Any other mixture keeps the default X, including a stop together with an amino acid, such as
    // TGR in code 1.
    return reading;
}
