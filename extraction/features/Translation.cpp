// Translation codon by codon, and the qualifiers that rule it.
#include "features/Translation.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "features/FeatureLetters.h"

namespace {

struct TAminoName {
    std::string_view Name;
    char Letter;
};

constexpr TAminoName kAminoNames[] = {
    {"Ala", 'A'}, {"Arg", 'R'}, {"Asn", 'N'},  {"Asp", 'D'},   {"Cys", 'C'}, {"Gln", 'Q'},
    {"Glu", 'E'}, {"Gly", 'G'}, {"His", 'H'},  {"Ile", 'I'},   {"Leu", 'L'}, {"Lys", 'K'},
    {"Met", 'M'}, {"Phe", 'F'}, {"Pro", 'P'},  {"Ser", 'S'},   {"Thr", 'T'}, {"Trp", 'W'},
    {"Tyr", 'Y'}, {"Val", 'V'}, {"Sec", 'U'},  {"Pyl", 'O'},   {"Asx", 'B'}, {"Glx", 'Z'},
    {"Xle", 'J'}, {"Xaa", 'X'}, {"TERM", '*'}, {"OTHER", 'X'},
};

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

unsigned SmallNumber(const TFeature& feature, std::string_view name, unsigned none) {
    const std::string* value = feature.Find(name);
    if (value == nullptr) return none;
    unsigned number = 0;
    const char* end = value->data() + value->size();
    const auto [after, error] = std::from_chars(value->data(), end, number);
    if (error != std::errc() || after != end) {
        throw ETranslationRule("/" + std::string(name) + "=" + *value + " is no number");
    }
    return number;
}

// "(pos:LOCATION,aa:NAME)": the codon's first base in the coding sequence, and its amino acid.
TCodonException CodonException(std::string_view text, const TLocation& location,
                               std::uint64_t recordLength) {
    const auto fail = [&](const char* what) {
        throw ETranslationRule("/transl_except=" + std::string(text) + ": " + what);
    };
    std::string compact;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) compact += c;
    }
    std::string_view body = compact;
    if (!body.starts_with("(pos:") || !body.ends_with(")")) fail("not (pos:...,aa:...)");
    body = body.substr(5, body.size() - 6);
    const std::size_t aa = body.rfind(",aa:");
    if (aa == std::string_view::npos) fail("no amino acid");
    const char letter = AminoLetter(body.substr(aa + 4));
    if (letter == 0) fail("an amino acid of no known name");
    const TLocation codon = ParseLocation(body.substr(0, aa));
    if (codon.Parts.empty() || codon.Remote()) fail("a codon on another record");
    const TLocationPart& first = codon.Parts.front();
    const std::uint64_t base = first.Reverse ? first.End : first.Start;
    const std::optional<std::uint64_t> offset =
        OffsetInLocation(location, base, first.Reverse, recordLength);
    if (!offset) fail("a codon outside the feature");
    return {*offset, letter};
}

}  // namespace

char AminoLetter(std::string_view name) noexcept {
    for (const TAminoName& amino : kAminoNames) {
        if (SameLetters(amino.Name, name)) return amino.Letter;
    }
    return 0;
}

TTranslationRules TranslationRules(const TFeature& feature, const TLocation& location,
                                   std::uint64_t recordLength) {
    TTranslationRules rules;
    const unsigned table = SmallNumber(feature, "transl_table", 1);
    rules.Code = FindGeneticCode(static_cast<int>(table));
    if (rules.Code == nullptr) {
        throw ETranslationRule("/transl_table=" + std::to_string(table) + " names no genetic code");
    }
    rules.CodonStart = SmallNumber(feature, "codon_start", 1);
    if (rules.CodonStart < 1 || rules.CodonStart > 3) {
        throw ETranslationRule("/codon_start=" + std::to_string(rules.CodonStart) +
                               " is not 1, 2 or 3");
    }
    rules.Complete5 = !location.Partial5();
    rules.Complete3 = !location.Partial3();
    for (const TQualifier& qualifier : feature.Qualifiers) {
        if (qualifier.Name != "transl_except") continue;
        const TCodonException exception = CodonException(qualifier.Value, location, recordLength);
        const std::uint64_t begin = rules.CodonStart - 1;
        if (exception.Offset < begin || (exception.Offset - begin) % 3 != 0) {
            ++rules.OutOfFrame;
            continue;
        }
        rules.Exceptions.push_back(exception);
    }
    return rules;
}

std::string Translate(std::string_view letters, const TTranslationRules& rules) {
    const TGeneticCode& code = *rules.Code;
    const std::size_t begin = rules.CodonStart - 1;
    std::string protein;
    if (letters.size() <= begin) return protein;
    const std::size_t codons = (letters.size() - begin + 2) / 3;
    protein.reserve(codons);
    bool lastIsStop = false;
    for (std::size_t i = 0; i < codons; ++i) {
        const std::size_t at = begin + 3 * i;
        const bool whole = at + 3 <= letters.size();
        const TCodonReading reading =
            ReadCodon(code, letters[at], at + 1 < letters.size() ? letters[at + 1] : 'N',
                      whole ? letters[at + 2] : 'N');
        char amino = reading.Amino;
        if (i == 0 && rules.Complete5 && rules.CodonStart == 1 && whole && reading.Start) {
            amino = 'M';
        }
        lastIsStop = whole && reading.Stop && rules.Complete3;
        const auto exception =
            std::find_if(rules.Exceptions.begin(), rules.Exceptions.end(),
                         [&](const TCodonException& e) { return e.Offset == at; });
        if (exception != rules.Exceptions.end()) {
            amino = exception->Amino;
            lastIsStop = amino == '*';
        } else if (!whole && amino == 'X') {
            // The bases a partial codon lacks leave its amino acid open: it is none.
            break;
        }
        protein += amino;
    }
    if (lastIsStop || (!protein.empty() && protein.back() == '*')) protein.pop_back();
    return protein;
}
