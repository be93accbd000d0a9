// Translation by every rule a coding sequence's qualifiers give: the genetic code, the reading
// frame, the start codon, codon exceptions, partial codons and ambiguity letters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "features/GeneticCodes.h"
#include "features/Location.h"
#include "features/Translation.h"

namespace {

// Exceptions count their Offset from 0 in Letters, so {3, 'U'} means the second codon when
// CodonStart is 1. CodonStart itself counts from 1, as the qualifier does.
struct TTranslateCase {
    const char* Name;
    const char* Letters;
    int Code;
    unsigned CodonStart;
    bool Complete5;
    bool Complete3;
    std::vector<TCodonException> Exceptions;
    const char* Protein;
};

const TTranslateCase kCases[] = {
    {"standard", "ATGAAATAG", 1, 1, true, true, {}, "MK"},
    {"lower case and U", "augaaauag", 1, 1, true, true, {}, "MK"},
    {"GTG starts only where the code says so", "GTGAAATAA", 1, 1, true, true, {}, "VK"},
    {"GTG starts a bacterial protein", "GTGAAATAA", 11, 1, true, true, {}, "MK"},
    {"a partial 5' end has no start", "GTGAAATAA", 11, 1, false, true, {}, "VK"},
    {"codon_start 2", "cGTGAAA", 11, 2, false, true, {}, "VK"},
    {"codon_start 3", "ccATGAAA", 1, 3, false, true, {}, "MK"},
    {"vertebrate mitochondria", "ATGTGAATATAG", 2, 1, true, true, {}, "MWM"},
    {"vertebrate mitochondria's AGA stop", "ATAATGAGA", 2, 1, true, true, {}, "MM"},
    {"a stop inside stays", "ATGTAAAAATAA", 1, 1, true, true, {}, "M*K"},
    {"selenocysteine", "ATGTGAAAATAA", 1, 1, true, true, {{3, 'U'}}, "MUK"},
    {"a stop made whole by the poly-A tail", "ATGAAAT", 2, 1, true, true, {{6, '*'}}, "MK"},
    {"a partial codon that tells its amino acid", "ATGGC", 1, 1, true, false, {}, "MA"},
    {"a partial codon that does not", "ATGGA", 1, 1, true, false, {}, "M"},
    {"ambiguity letters", "ATGAAYNNNRAYMTTTAA", 1, 1, true, true, {}, "MNXBJ"},
    {"code 27's TGA is W inside, a stop at the end", "ATGTGAAAATGA", 27, 1, true, true, {}, "MWK"},
    {"and W at an open 3' end", "ATGTGA", 27, 1, true, false, {}, "MW"},
    {"fewer letters than the frame", "AT", 1, 3, true, true, {}, ""},
};

TEST(TranslationTest, TranslatesByTheRules) {
    for (const TTranslateCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Made anew on each pass, so that no exception or frame of one case reaches the next.
        TTranslationRules rules;
        rules.Code = FindGeneticCode(c.Code);
        // Ends the test at once on an unknown number, because the rules would otherwise go to
        // Translate with a null code.
        ASSERT_NE(rules.Code, nullptr);
        rules.CodonStart = c.CodonStart;
        rules.Complete5 = c.Complete5;
        rules.Complete3 = c.Complete3;
        rules.Exceptions = c.Exceptions;
        EXPECT_EQ(Translate(c.Letters, rules), c.Protein);
    }
}

TEST(TranslationTest, KnowsEveryCodeNcbiLists) {
    std::vector<int> numbers;
    for (const TGeneticCode& code : GeneticCodes()) {
        numbers.push_back(code.Number);
        // Each table has one entry for each of the 4 * 4 * 4 codons.
        EXPECT_EQ(code.Aminos.size(), 64u);
        EXPECT_EQ(code.Starts.size(), 64u);
        EXPECT_EQ(code.Stops.size(), 64u);
        // Addresses are compared, not contents: the lookup must return the very element of the
        // list, so both have to use the same lasting storage.
        EXPECT_EQ(FindGeneticCode(code.Number), &code);
    }
    // The numbering has gaps: 7, 8 and 17 to 20 are not in use. The comparison also fixes the
    // order of the list.
    const std::vector<int> listed = {1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15, 16,
                                     21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
    EXPECT_EQ(numbers, listed);
    EXPECT_EQ(FindGeneticCode(7), nullptr);
    EXPECT_EQ(FindGeneticCode(0), nullptr);
    // A few codons that tell the codes apart.
    EXPECT_EQ(ReadCodon(*FindGeneticCode(3), 'C', 'T', 'G').Amino, 'T');
    EXPECT_EQ(ReadCodon(*FindGeneticCode(6), 'T', 'A', 'A').Amino, 'Q');
    EXPECT_EQ(ReadCodon(*FindGeneticCode(9), 'A', 'A', 'A').Amino, 'N');
    EXPECT_EQ(ReadCodon(*FindGeneticCode(25), 'T', 'G', 'A').Amino, 'G');
    EXPECT_EQ(ReadCodon(*FindGeneticCode(33), 'A', 'G', 'G').Amino, 'K');
    // An ambiguous codon is a start or a stop only if all it can stand for are. ATY is ATT or ATC,
    // both starts in code 11 but neither in code 1; TRA is TAA or TGA, both stops in code 1.
    EXPECT_TRUE(ReadCodon(*FindGeneticCode(11), 'A', 'T', 'Y').Start);
    EXPECT_FALSE(ReadCodon(*FindGeneticCode(1), 'A', 'T', 'Y').Start);
    EXPECT_TRUE(ReadCodon(*FindGeneticCode(1), 'T', 'R', 'A').Stop);
    EXPECT_EQ(ReadCodon(*FindGeneticCode(1), 'T', 'R', 'A').Amino, '*');
    EXPECT_EQ(ReadCodon(*FindGeneticCode(1), 'A', '-', 'A').Amino, 'X');
}

// The location text here has no partial marks. The tests pass a parsed location beside the
// feature, and that one carries the '<'.
TFeature Cds(std::vector<TQualifier> qualifiers) {
    TFeature feature;
    feature.Key = "CDS";
    feature.Location = "complement(join(10..20,40..60))";
    feature.Qualifiers = std::move(qualifiers);
    return feature;
}

TEST(TranslationTest, TakesTheRulesFromTheQualifiers) {
    // Read on the complementary strand, this gives 60 down to 40 and then 20 down to 10. The '<'
    // at 10 therefore marks the 3' end, which is why Complete3 is false below.
    const TLocation location = ParseLocation("complement(join(<10..20,40..60))");
    const TTranslationRules rules =
        TranslationRules(Cds({{"transl_table", "11", true},
                              {"codon_start", "2", true},
                              {"transl_except", "(pos:complement(54..56),aa:Sec)", true},
                              {"transl_except", "(pos: complement(18..19),aa:TERM)", true}}),
                         location, 100);
    EXPECT_EQ(rules.Code->Number, 11);
    EXPECT_EQ(rules.CodonStart, 2u);
    EXPECT_TRUE(rules.Complete5);
    EXPECT_FALSE(rules.Complete3);
    ASSERT_EQ(rules.Exceptions.size(), 2u);
    // The codon 54..56 is read from 56, which is 60 - 56 = 4 letters into the feature. Offsets
    // count from the feature's first letter, not from the frame's.
    EXPECT_EQ(rules.Exceptions[0].Offset, 4u);
    EXPECT_EQ(rules.Exceptions[0].Amino, 'U');
    // The first part read has 21 letters, so base 20 is at 21 and base 19, the first of the
    // exception, is one further. An exception may cover fewer than three bases.
    EXPECT_EQ(rules.Exceptions[1].Offset, 21u + 1u);
    EXPECT_EQ(rules.Exceptions[1].Amino, '*');

    EXPECT_EQ(rules.OutOfFrame, 0u);

    // Without qualifiers, code 1 and the first frame apply.
    const TTranslationRules plain = TranslationRules(Cds({}), location, 100);
    EXPECT_EQ(plain.Code->Number, 1);
    EXPECT_EQ(plain.CodonStart, 1u);

    // Codons out of the reading frame, which /codon_start moves, are counted, not applied: no
    // codon of the translation would be theirs.
    const TTranslationRules outOfFrame =
        TranslationRules(Cds({{"codon_start", "2", true},
                              {"transl_except", "(pos:complement(55..57),aa:Sec)", true},
                              {"transl_except", "(pos:complement(54..56),aa:Sec)", true},
                              {"transl_except", "(pos:complement(60),aa:TERM)", true}}),
                         location, 100);
    // With codon_start 2, codons begin at offsets 1, 4, 7 and so on. The exception at 57 has
    // offset 3 and the one at 60 has offset 0, so both are counted; only the one at 56, offset 4,
    // is kept.
    EXPECT_EQ(outOfFrame.OutOfFrame, 2u);
    ASSERT_EQ(outOfFrame.Exceptions.size(), 1u);
    EXPECT_EQ(outOfFrame.Exceptions[0].Offset, 4u);

    // Each set breaks one rule: an unlisted code, a number in words, a frame beyond 3, a position
    // outside the location, a position on the wrong strand, an unknown amino acid, and missing
    // parentheses.
    const std::vector<std::vector<TQualifier>> kBad = {
        {{"transl_table", "7", true}},
        {{"transl_table", "eleven", true}},
        {{"codon_start", "4", true}},
        {{"transl_except", "(pos:70..72,aa:Sec)", true}},
        {{"transl_except", "(pos:55..57,aa:Sec)", true}},
        {{"transl_except", "(pos:complement(55..57),aa:Foo)", true}},
        {{"transl_except", "pos:complement(55..57)", true}},
    };
    for (const std::vector<TQualifier>& qualifiers : kBad) {
        SCOPED_TRACE(qualifiers.front().Name + "=" + qualifiers.front().Value);
        EXPECT_THROW(TranslationRules(Cds(qualifiers), location, 100), ETranslationRule);
    }
    // Here the position itself cannot be parsed, so the error expected is the one for locations,
    // not ETranslationRule.
    EXPECT_THROW(TranslationRules(Cds({{"transl_except", "(pos:complement(55..),aa:Sec)", true}}),
                                  location, 100),
                 ELocationError);
    // Names are matched whatever their case. OTHER is a known name that gives X, whereas an
    // unknown name gives 0, which callers must tell apart from a letter.
    EXPECT_EQ(AminoLetter("met"), 'M');
    EXPECT_EQ(AminoLetter("OTHER"), 'X');
    EXPECT_EQ(AminoLetter("Xyz"), 0);
}

}  // namespace
