// A coding sequence's protein, translated from its letters by the rules its feature gives.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "features/FeatureTable.h"
#include "features/GeneticCodes.h"
#include "features/Location.h"

// A codon whose amino acid the feature names (/transl_except): the offset of its first base in
// the coding sequence's letters.
struct TCodonException {
    std::uint64_t Offset = 0;
    char Amino = 'X';
};

struct TTranslationRules {
    const TGeneticCode* Code = nullptr;
    unsigned CodonStart = 1;  // 1, 2 or 3: where the first whole codon begins
    bool Complete5 = true;    // the first codon is the protein's start
    bool Complete3 = true;    // the last codon is its stop
    std::vector<TCodonException> Exceptions;
    // /transl_except codons out of the reading frame: no codon of the translation is theirs, so
    // they are not applied (real records have them).
    unsigned OutOfFrame = 0;
};

// A qualifier of a coding sequence that cannot be read (/transl_table of no code, /codon_start
// not 1, 2 or 3, a /transl_except whose codon is not the feature's).
class ETranslationRule : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The rules of a CDS from its qualifiers: /transl_table (default 1), /codon_start (default 1),
// every /transl_except (those out of the reading frame only counted), and its location's partial
// ends. Throws ETranslationRule, or
// ELocationError for a /transl_except's location.
TTranslationRules TranslationRules(const TFeature& feature, const TLocation& location,
                                   std::uint64_t recordLength);

// The protein of `letters` by `rules`, as NCBI's /translation has it: the codons from
// CodonStart on; the first codon M where the 5' end is complete and the code lets the codon
// start a protein; each /transl_except's amino acid in its codon's place; a last codon that is
// not whole given its amino acid where every base it lacks would give the same; the final stop
// dropped.
std::string Translate(std::string_view letters, const TTranslationRules& rules);

// The one-letter code of an amino acid's name in /transl_except (Met, Sec, TERM, OTHER...);
// 0 for a name it does not know.
char AminoLetter(std::string_view name) noexcept;
