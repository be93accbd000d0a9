// Locations as the feature tables of real records write them, their parts in the order a
// feature reads them, and the texts that are no location.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "features/FeatureLetters.h"
#include "features/Location.h"

namespace {

// A part as "S..E" or "S^E", "c" before it on the complementary strand, '<'/'>' where written.
std::string Describe(const TLocation& location) {
    // Parts keep the order in which the feature reads them, so a wrong order shows up as different
    // text.
    std::string text;
    for (const TLocationPart& part : location.Parts) {
        // A comma goes before each part but the first, since only then is the text still empty.
        if (!text.empty()) text += ',';
        if (part.Reverse) text += 'c';
        if (!part.Record.empty()) text += part.Record + ':';
        // The marks go by coordinate, not by reading direction: '<' stays on the lower number and
        // '>' on the higher, on either strand. complement(<1..>200) becomes "c<1..>200".
        if (part.BeforeStart) text += '<';
        text += std::to_string(part.Start);
        text += part.Between ? "^" : "..";
        if (part.AfterEnd) text += '>';
        text += std::to_string(part.End);
    }
    return text;
}

// Parts is compared with what Describe gives. Partial5 and Partial3 follow the reading direction:
// complement(1..>200) is read down from 200, so its '>' makes the 5' end partial.
struct TParseCase {
    const char* Text;
    const char* Parts;
    bool Partial5;
    bool Partial3;
};

// A complement around a join turns the order of the parts as well as their strand, so
// complement(join(2691..4571,4918..5163)) must give the same parts as the join of two complements
// written the other way round. A lone position is a range of one base, and spaces and line breaks
// inside the text are skipped.
const TParseCase kParseCases[] = {
    {"467", "467..467", false, false},
    {"340..565", "340..565", false, false},
    {"<345..500", "<345..500", true, false},
    {"<1..>888", "<1..>888", true, true},
    {"102^103", "102^103", false, false},
    {"complement(34..126)", "c34..126", false, false},
    {"complement(<1..>200)", "c<1..>200", true, true},
    {"complement(1..>200)", "c1..>200", true, false},
    {"join(12..78,134..202)", "12..78,134..202", false, false},
    {"complement(join(2691..4571,4918..5163))", "c4918..5163,c2691..4571", false, false},
    {"join(complement(4918..5163),complement(2691..4571))", "c4918..5163,c2691..4571", false,
     false},
    // The rps12 of a chloroplast: one exon far from the other two, on the other strand.
    {"join(complement(69611..69724),139856..140087,140625..140650)",
     "c69611..69724,139856..140087,140625..140650", false, false},
    {"order(1..10,20..30)", "1..10,20..30", false, false},
    {"join(5000..5386,1..100)", "5000..5386,1..100", false, false},
    {"join(1..100,J00194.1:100..202)", "1..100,J00194.1:100..202", false, false},
    {"join(  1..10,\n 20..\n30)", "1..10,20..30", false, false},
    {"complement(join(<1..10,20..>30))", "c20..>30,c<1..10", true, true},
    {">5", "5..>5", false, true},
    // An uncertain end, read as the range at its widest: the lower bound starts it, the higher
    // ends it.
    {"(102.110)..200", "102..200", false, false},
    {"1..(500.510)", "1..510", false, false},
    {"complement((2.5)..(8.12))", "c2..12", false, false},
    {"join(<(1.3)..10,20..30)", "<1..10,20..30", true, false},
    {"one-of(3,6)..20", "3..20", false, false},
    {"5..one-of(15,10,12)", "5..15", false, false},
};

// Describe shows neither whether the text was an order nor a summary of remote parts, so Order and
// Remote() are checked apart from the table.
TEST(LocationTest, ReadsTheGrammar) {
    for (const TParseCase& c : kParseCases) {
        SCOPED_TRACE(c.Text);
        const TLocation location = ParseLocation(c.Text);
        EXPECT_EQ(Describe(location), c.Parts);
        EXPECT_EQ(location.Partial5(), c.Partial5);
        EXPECT_EQ(location.Partial3(), c.Partial3);
    }
    // One part that names another record makes the whole location remote, even though the first
    // part lies in this one.
    EXPECT_TRUE(ParseLocation("join(1..100,J00194.1:100..202)").Remote());
    EXPECT_FALSE(ParseLocation("join(1..100,200..202)").Remote());
    EXPECT_TRUE(ParseLocation("order(1..2,5..6)").Order);
}

TEST(LocationTest, RefusesWhatIsNoLocation) {
    // Besides broken syntax, these hold well-formed texts with impossible values: positions count
    // from 1, so 0 is refused; (10.1) has its bounds the wrong way round; an uncertain position
    // such as (1.10) or 102.110 may only be an end of a range; and the twenty nines exceed what 64
    // bits hold.
    const char* const kBad[] = {"",
                                "join(1..10",
                                "1..",
                                "complement()",
                                "0..10",
                                "1..10)",
                                "a..b",
                                "join(1..2,,3..4)",
                                "1...10",
                                "(10.1)..20",
                                "(1.10)",
                                "(1.10..20",
                                "102.110",
                                "join(1..5,102.110)",
                                "one-of(3,6)",
                                "gap(100)",
                                "1..10x",
                                "99999999999999999999..1",
                                "join()"};
    for (const char* text : kBad) {
        SCOPED_TRACE(text);
        try {
            ParseLocation(text);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining texts are still tried.
            ADD_FAILURE() << "read as a location";
        } catch (const ELocationError& error) {
            // The message must hold a single quote, so a bare message without any quoted text
            // fails here.
            EXPECT_NE(std::string(error.what()).find('\''), std::string::npos) << error.what();
        }
    }
    // The parentheses balance and the innermost range is valid, so the nesting alone has to bring
    // the refusal.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "join(";
    deep += "1..2";
    for (int i = 0; i < 100; ++i) deep += ")";
    EXPECT_THROW(ParseLocation(deep), ELocationError);
}

// Circular is handed to LocationLetters, not to the parser: the same text can be valid on a
// circular record and refused on a linear one.
struct TLettersCase {
    const char* Text;
    bool Circular;
    const char* Letters;
};

TEST(LocationTest, TakesTheLettersOfEachPart) {
    //                          1234567890
    const std::string sequence = "aaccgGTTAn";
    // A complemented part is read backwards with each base complemented and its case kept. In
    // complement(join(1..2,9..10)) bases 9..10, "An", come first as "nT", then 1..2 as "tt". On a
    // circular record 9..2 runs 9, 10, 1, 2. A site between two bases has no letters.
    const TLettersCase kCases[] = {
        {"1..3", false, "aac"},
        {"complement(1..3)", false, "gtt"},
        {"join(1..2,9..10)", false, "aaAn"},
        {"complement(join(1..2,9..10))", false, "nTtt"},
        {"3^4", false, ""},
        {"join(9..10,1..2)", true, "Anaa"},
        {"9..2", true, "Anaa"},
        {"complement(9..2)", true, "ttnT"},
        {"10^1", true, ""},
        {"join(complement(1..2),5..6)", false, "ttgG"},
    };
    for (const TLettersCase& c : kCases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(LocationLetters(sequence, ParseLocation(c.Text), c.Circular), c.Letters);
    }
    // Ambiguity letters complement as sets: R is A or G, so its complement is Y, C or T. A
    // character that is no base comes back unchanged.
    EXPECT_EQ(Complement('R'), 'Y');
    EXPECT_EQ(Complement('k'), 'm');
    EXPECT_EQ(Complement('-'), '-');
}

TEST(LocationTest, RefusesPartsOutsideTheRecord) {
    const std::string sequence(10, 'a');
    // The record has 10 bases, so base 11 is the first one outside. In the last text the first
    // part is valid, yet the whole location must be refused.
    const char* const kOutside[] = {"1..11", "11", "complement(5..12)", "join(1..2,3..11)"};
    for (const char* text : kOutside) {
        SCOPED_TRACE(text);
        try {
            LocationLetters(sequence, ParseLocation(text), false);
            ADD_FAILURE() << "read";
        } catch (const ELocationError& error) {
            EXPECT_NE(std::string(error.what()).find("past the record's end"), std::string::npos)
                << error.what();
        }
    }
    // With Circular false, a start above its end cannot wrap past the last base, and 10^1 are not
    // neighbours. 3^5 fails for another reason: base 4 lies between the two.
    EXPECT_THROW(LocationLetters(sequence, ParseLocation("9..2"), false), ELocationError);
    EXPECT_THROW(LocationLetters(sequence, ParseLocation("3^5"), false), ELocationError);
    EXPECT_THROW(LocationLetters(sequence, ParseLocation("10^1"), false), ELocationError);
}

TEST(LocationTest, FindsABaseInTheFeaturesReading) {
    // On a record of 30 bases the parts hold 3, 6 and 24 bases, so they begin at offsets 0, 3 and
    // 9. The last one wraps: 9..30 gives 22 bases, then 1..2.
    const TLocation location = ParseLocation("join(5..7,complement(20..25),9..2)");
    EXPECT_EQ(OffsetInLocation(location, 5, false, 30), 0u);
    EXPECT_EQ(OffsetInLocation(location, 7, false, 30), 2u);
    // The complementary part is read from its high end: base 25 comes first, at 3, and base 20
    // last, at 3 + 5 = 8.
    EXPECT_EQ(OffsetInLocation(location, 25, true, 30), 3u);
    EXPECT_EQ(OffsetInLocation(location, 20, true, 30), 8u);
    EXPECT_EQ(OffsetInLocation(location, 3, false, 30), std::nullopt);
    // Base 6 lies within 5..7, but that part is on the forward strand, so asking for the other
    // strand finds nothing.
    EXPECT_EQ(OffsetInLocation(location, 6, true, 30), std::nullopt);
    // Base 30 is 21 past base 9, and base 1 follows it directly across the origin.
    EXPECT_EQ(OffsetInLocation(location, 30, false, 30), 9u + 21u);
    EXPECT_EQ(OffsetInLocation(location, 1, false, 30), 9u + 22u);
    EXPECT_EQ(OffsetInLocation(location, 8, false, 30), std::nullopt);
}

}  // namespace
