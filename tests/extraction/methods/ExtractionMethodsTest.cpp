// The two methods on single lines: start markers, the line steps and when parameters are read.
// Every row goes through each way the run feeds a line: in one piece, in small pieces, and as a
// whole line in a block of lines.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Errors.h"
#include "methods/ExtractionMethods.h"

using namespace std::string_view_literals;

namespace {

// The ways a line reaches the steps: the single-line functions, pieces of a few bytes as a long
// line arrives, and the line with its LF among whole lines, followed by the readable bytes that
// path may look at, fed twice to the same step.
enum TFeed { fdSingleLine, fdPiecesOf1, fdPiecesOf2, fdPiecesOf3, fdWholeLine };

const TFeed kPieceFeeds[] = {fdSingleLine, fdPiecesOf1, fdPiecesOf2, fdPiecesOf3};
const TFeed kAllFeeds[] = {fdSingleLine, fdPiecesOf1, fdPiecesOf2, fdPiecesOf3, fdWholeLine};

const char* FeedName(TFeed feed) {
    switch (feed) {
        case fdSingleLine:
            return "single line";
        case fdPiecesOf1:
            return "pieces of 1";
        case fdPiecesOf2:
            return "pieces of 2";
        case fdPiecesOf3:
            return "pieces of 3";
        case fdWholeLine:
            return "whole line";
    }
    return "";
}

std::size_t PieceSize(TFeed feed) { return feed == fdPiecesOf1 ? 1 : feed == fdPiecesOf2 ? 2 : 3; }

// What the start-marker test makes of `line`, fed in pieces of the given way.
TOriginLine OriginLineBy(TFeed feed, std::string_view line) {
    TStartMarkerTest test;
    for (std::size_t at = 0; at < line.size(); at += PieceSize(feed)) {
        test.Feed(line.substr(at, PieceSize(feed)));
    }
    return test.EndLine();
}

bool StartMarkerBy(TFeed feed, TExtractionMethod method, std::string_view line) {
    if (feed == fdSingleLine) return IsStartMarker(method, line);
    return IsStartMarker(method, OriginLineBy(feed, line));
}

// The step's result for `line`, fed the given way. Each call gets exactly the room it asks for,
// so that a write beyond it is caught by the sanitizers.
TLineResult StepBy(TFeed feed, TExtractionMethod method, std::string_view line,
                   const TColumnParameters& parameters) {
    if (feed == fdSingleLine) return ProcessSequenceLine(method, line, parameters);
    TSequenceStep step(method, parameters);
    TLineResult result;
    if (feed == fdWholeLine) {
        // Bytes after the line that the step may read but never write out.
        const std::string lines = std::string(line) + '\n' + std::string(kOverrun, '#');
        const std::string_view runs[] = {{lines.data(), line.size() + 1}};
        const auto feedLines = [&] {
            TLineResult fed;
            std::vector<char> room(TSequenceStep::LinesRoom(runs));
            char* out = room.data();
            fed.IsEndMarker = step.FeedLines(runs, out) != nullptr;
            fed.Bytes.assign(room.data(), out);
            return fed;
        };
        // Once while the column rule still learns the layout from the line, and once more with
        // the layout known, which takes the fast path where there is one.
        result = feedLines();
        const TLineResult again = feedLines();
        EXPECT_EQ(again.IsEndMarker, result.IsEndMarker) << "the line fed again";
        EXPECT_EQ(again.Bytes, result.Bytes) << "the line fed again";
        return result;
    }
    std::string written;
    const auto feedInto = [&](std::size_t size, auto&& call) {
        std::vector<char> room(TSequenceStep::Room(size));
        char* out = room.data();
        call(out);
        written.append(room.data(), out);
    };
    for (std::size_t at = 0; at < line.size(); at += PieceSize(feed)) {
        const std::string_view piece = line.substr(at, PieceSize(feed));
        feedInto(piece.size(), [&](char*& out) { step.Feed(piece, out); });
    }
    feedInto(0, [&](char*& out) { result.IsEndMarker = step.EndLine(out); });
    result.Bytes = written;
    return result;
}

struct TStartCase {
    TExtractionMethod Method;
    std::string Line;
    bool IsMarker;
};

class StartMarker : public testing::TestWithParam<TStartCase> {};

TEST_P(StartMarker, RecognisesTheOriginLine) {
    const TStartCase& row = GetParam();
    for (const TFeed feed : kPieceFeeds) {
        EXPECT_EQ(StartMarkerBy(feed, row.Method, row.Line), row.IsMarker)
            << "line '" << row.Line << "', " << FeedName(feed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ColumnMethod, StartMarker,
    testing::Values(TStartCase{emNcbiOptimized, "ORIGIN      ", true},
                    TStartCase{emNcbiOptimized, "ORIGIN", false},
                    TStartCase{emNcbiOptimized, "ORIGIN   ", false},
                    TStartCase{emNcbiOptimized, "ORIGIN     ", false},
                    TStartCase{emNcbiOptimized, "ORIGIN       ", false},
                    TStartCase{emNcbiOptimized, " ORIGIN      ", false},
                    TStartCase{emNcbiOptimized, "ORIGIN      1 bp upstream of TaqI site.", false},
                    TStartCase{emNcbiOptimized, "origin      ", false},
                    TStartCase{emNcbiOptimized, "ORIGIN\t     ", false},
                    TStartCase{emNcbiOptimized, "", false}));

INSTANTIATE_TEST_SUITE_P(
    CharacterFilter, StartMarker,
    testing::Values(
        TStartCase{emIntelligent, "ORIGIN", true}, TStartCase{emIntelligent, "ORIGIN   ", true},
        TStartCase{emIntelligent, "ORIGIN      ", true},
        TStartCase{emIntelligent, "ORIGIN" + std::string(5000, ' '), true},
        TStartCase{emIntelligent, " ORIGIN", false}, TStartCase{emIntelligent, "ORIGIN\t", false},
        TStartCase{emIntelligent, "ORIGIN \t ", false},
        TStartCase{emIntelligent, "ORIGIN      1 bp upstream of TaqI site.", false},
        TStartCase{emIntelligent, "ORIGINAL", false}, TStartCase{emIntelligent, "ORIGI", false},
        TStartCase{emIntelligent, "Origin", false}, TStartCase{emIntelligent, "", false},
        TStartCase{emIntelligent, "SQ   Sequence 1859 BP;", false}));

// The record-layout method: "ORIGIN" or "SQ" as the first word, whatever follows it.
INSTANTIATE_TEST_SUITE_P(
    RecordLayout, StartMarker,
    testing::Values(TStartCase{emAuto, "ORIGIN      ", true}, TStartCase{emAuto, "ORIGIN", true},
                    TStartCase{emAuto, "ORIGIN   ", true},
                    TStartCase{emAuto, "ORIGIN      57 bp upstream of PvuII site.", true},
                    TStartCase{emAuto, "ORIGIN x", true},
                    TStartCase{emAuto, "SQ   Sequence 1859 BP; 609 A; 314 C; 355 G; 581 T;", true},
                    TStartCase{emAuto, "SQ   SEQUENCE   472 AA;  50939 MW;  8B2A1A3E CRC64;", true},
                    TStartCase{emAuto, "SQ", true}, TStartCase{emAuto, "SQ  ", true},
                    TStartCase{emAuto, "ORIGINAL", false}, TStartCase{emAuto, "ORIGIN\t1", true},
                    TStartCase{emAuto, " ORIGIN", false}, TStartCase{emAuto, "SQX", false},
                    TStartCase{emAuto, "SQ\tSequence", true}, TStartCase{emAuto, " SQ", false},
                    TStartCase{emAuto, "ORIGIN\t", true}, TStartCase{emAuto, "SQ\t", true},
                    TStartCase{emAuto, "sq   Sequence", false}, TStartCase{emAuto, "S", false},
                    TStartCase{emAuto, "//", false}, TStartCase{emAuto, "", false}));

// The kinds of line that a search tells apart: each method's start marker, the lines that begin
// with "ORIGIN" without being one, which a search reports as passed over, and a record's end. One
// test takes every line in turn, so each line must start afresh after the one before.
TEST(StartMarkerTest, TellsTheOriginLinesApart) {
    const struct {
        std::string Line;
        TOriginLine Expected;
    } cases[] = {
        {"ORIGIN      ", olNcbiMarker},
        {"ORIGIN", olLooseMarker},
        {"ORIGIN     ", olLooseMarker},
        {"ORIGIN       ", olLooseMarker},
        {"ORIGIN" + std::string(5000, ' '), olLooseMarker},
        {"ORIGIN      1 bp upstream of TaqI site.", olOriginText},
        {"ORIGIN x", olOriginText},
        {"ORIGINAL", olOriginPrefix},
        // A TAB among the spaces after the word makes it the record-layout method's alone.
        {"ORIGIN\t", olOriginText},
        {"ORIGIN \t 57 bp upstream.", olOriginText},
        {"ORIGIN      \t", olOriginText},
        {"ORIGI", olOther},
        {" ORIGIN      ", olOther},
        {"origin      ", olOther},
        {"", olOther},
        {"SQ   Sequence 1859 BP;", olSequenceHeader},
        {"SQ", olSequenceHeader},
        {"SQ\tSequence 4 BP;", olSequenceHeader},
        {"SQL", olOther},
        {"S", olOther},
        {"//", olRecordEnd},
        {"//  ", olRecordEnd},
        {"// x", olOther},
        {"//\t", olOther},
        {"/", olOther},
        {"ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP.", olOther},
    };
    for (const TFeed feed : {fdPiecesOf1, fdPiecesOf2, fdPiecesOf3}) {
        TStartMarkerTest test;
        for (const auto& row : cases) {
            for (std::size_t at = 0; at < row.Line.size(); at += PieceSize(feed)) {
                test.Feed(std::string_view(row.Line).substr(at, PieceSize(feed)));
            }
            EXPECT_EQ(test.EndLine(), row.Expected)
                << "line '" << row.Line << "', " << FeedName(feed);
        }
    }
}

struct TLineCase {
    const char* Name;
    TExtractionMethod Method;
    std::string_view Line;
    bool IsEndMarker;
    std::string_view Bytes;
};

class SequenceLine : public testing::TestWithParam<TLineCase> {};

TEST_P(SequenceLine, WithInitialParameters) {
    const TLineCase& row = GetParam();
    for (const TFeed feed : kAllFeeds) {
        const TLineResult result = StepBy(feed, row.Method, row.Line, TColumnParameters{});
        EXPECT_EQ(result.IsEndMarker, row.IsEndMarker) << FeedName(feed);
        EXPECT_EQ(result.Bytes, row.Bytes) << FeedName(feed);
    }
}

const TLineCase kLineCases[] = {
    {"ColumnNcbiLine", emNcbiOptimized,
     "        1 gatcctccat atacaacggt atctccacct caggtttaga tctcaacaac ggaaccattg", false,
     "gatcctccatatacaacggtatctccacctcaggtttagatctcaacaacggaaccattg"},
    {"ColumnPartialLastLine", emNcbiOptimized, "      361 mkAG", false, "mkAG"},
    {"ColumnEndMarker", emNcbiOptimized, "//", true, ""},
    {"ColumnSlashesAndSpaceAreNoEndMarker", emNcbiOptimized, "// ", false, ""},
    {"ColumnIndentedSlashesAreNoEndMarker", emNcbiOptimized, " //", false, ""},
    {"ColumnHtmlEndIsNoEndMarker", emNcbiOptimized, "//</pre>", false, ""},
    {"ColumnEmptyLine", emNcbiOptimized, "", false, ""},
    {"ColumnKeepsWhateverStandsInKeptColumns", emNcbiOptimized, "123456789 1 3\t5 7<9x!", false,
     "1 3\t5 7<9x"},
    {"ColumnKeepsNulAndHighBytes", emNcbiOptimized, "        1 a\0\xC3\xA4"sv, false,
     "a\0\xC3\xA4"sv},
    {"FilterNcbiLine", emIntelligent, "        1 gatcctccat atacaacggt atctccacct", false,
     "gatcctccatatacaacggtatctccacct"},
    {"FilterEndMarker", emIntelligent, "//", true, ""},
    {"FilterEndMarkerWithSpacesAndDigits", emIntelligent, " 12 / /34 ", true, ""},
    {"FilterThreeSlashes", emIntelligent, "///", false, "///"},
    {"FilterOneSlash", emIntelligent, "1 /", false, "/"},
    {"FilterHtmlEndIsNoEndMarker", emIntelligent, "//</pre>", false, "//</pre>"},
    {"FilterSpacesAndDigitsOnly", emIntelligent, "  120  ", false, ""},
    {"FilterEmptyLine", emIntelligent, "", false, ""},
    {"FilterDropsTrailingDigitAndSpace", emIntelligent, "ab1 c 9", false, "abc"},
    {"FilterKeepsTabsMarkupAndCase", emIntelligent, "\t<a name=\"s1\"></a>1 AcGu\t", false,
     "\t<aname=\"s\"></a>AcGu\t"},
    {"FilterKeepsNulAndHighBytes", emIntelligent, "1 a\0\xC3\xA4 \xFF"sv, false,
     "a\0\xC3\xA4\xFF"sv},
    {"FilterLongLineAcrossVectorWidths", emIntelligent,
     "1234567890 abcdefghij 0987654321 KLMNOPQRST uvwxyz 1234 ABCDEF", false,
     "abcdefghijKLMNOPQRSTuvwxyzABCDEF"},
    // The record-layout method's lines are the filter's: EMBL's position numbers at the end go,
    // UniProtKB's blocks of ten lose their spaces.
    {"AutoEmblLine", emAuto,
     "     aacctgcggt tgaggtgata tagaagttgt aaagaatcgt aacctgcggt tgaggtgata        60", false,
     "aacctgcggttgaggtgatatagaagttgtaaagaatcgtaacctgcggttgaggtgata"},
    {"AutoUniProtLine", emAuto, "     MRFLLLIVLL FASCVAASSG KREIRTTTLS ARTSALKEAS", false,
     "MRFLLLIVLLFASCVAASSGKREIRTTTLSARTSALKEAS"},
    {"AutoEndMarker", emAuto, "//", true, ""},
    {"AutoHtmlEndIsNoEndMarker", emAuto, "//</pre>", false, "//</pre>"},
};

INSTANTIATE_TEST_SUITE_P(Lines, SequenceLine, testing::ValuesIn(kLineCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// The byte that stands at `position` of a numbered line: printable, neither LF nor CR, and
// different for every position, so that the kept bytes name their positions.
char PositionByte(int position) { return static_cast<char>(' ' + position); }

std::string NumberedLine(int length) {
    std::string line;
    for (int position = 1; position <= length; ++position) line.push_back(PositionByte(position));
    return line;
}

std::string Positions(const std::vector<std::pair<int, int>>& ranges) {
    std::string bytes;
    for (const auto& [first, last] : ranges) {
        for (int position = first; position <= last; ++position) {
            bytes.push_back(PositionByte(position));
        }
    }
    return bytes;
}

struct TColumnCase {
    const char* Name;
    TColumnParameters Parameters;
    int Length;
    std::vector<std::pair<int, int>> Kept;
};

class KeptPositions : public testing::TestWithParam<TColumnCase> {};

TEST_P(KeptPositions, FollowTheRule) {
    const TColumnCase& row = GetParam();
    for (const TFeed feed : kAllFeeds) {
        const TLineResult result =
            StepBy(feed, emNcbiOptimized, NumberedLine(row.Length), row.Parameters);
        EXPECT_FALSE(result.IsEndMarker) << FeedName(feed);
        EXPECT_EQ(result.Bytes, Positions(row.Kept)) << FeedName(feed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ColumnMethod, KeptPositions,
    testing::Values(TColumnCase{"Initial",
                                {"10", "10", "1"},
                                75,
                                {{11, 20}, {22, 31}, {33, 42}, {44, 53}, {55, 64}, {66, 75}}},
                    TColumnCase{"SeparationTwoDropsOneColumnAPeriod",
                                {"10", "10", "2"},
                                75,
                                {{11, 21}, {23, 33}, {35, 45}, {47, 57}, {59, 69}, {71, 75}}},
                    TColumnCase{"BlockLengthZero", {"10", "0", "1"}, 75, {}},
                    TColumnCase{
                        "IndentationZero", {"0", "10", "1"}, 30, {{1, 10}, {12, 21}, {23, 30}}},
                    TColumnCase{"NegativeIndentation", {"-3", "10", "1"}, 10, {{1, 7}, {9, 10}}},
                    TColumnCase{"NoLongerThanIndentation", {"10", "10", "1"}, 10, {}},
                    TColumnCase{"MaximalIndentation", {"2147483647", "10", "1"}, 75, {}},
                    TColumnCase{"NegativeDivisor", {"0", "-5", "3"}, 6, {{1, 1}, {3, 3}, {5, 5}}},
                    TColumnCase{"DivisorMinusOne", {"0", "-2", "1"}, 20, {}},
                    TColumnCase{"SumWrapsToMinimum", {"10", "2147483647", "1"}, 75, {{11, 75}}},
                    TColumnCase{"HexadecimalTexts", {"$A", "0xA", "x1"}, 31, {{11, 20}, {22, 31}}},
                    TColumnCase{"DifferenceWrapsAtFirstPosition",
                                {"-2147483648", "2", "1"},
                                10,
                                {{1, 1}, {3, 4}, {6, 7}, {9, 10}}},
                    TColumnCase{"DifferenceWrapsInsideTheLine",
                                {"-2147483640", "3", "2"},
                                20,
                                {{1, 4}, {6, 10}, {12, 15}, {17, 20}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// Runs the column step with the given parameters, fed each way, expecting `message` or, when it
// is empty, no error at all.
void ExpectColumnOutcome(std::string_view line, const TColumnParameters& parameters,
                         const std::string& message) {
    for (const TFeed feed : kAllFeeds) {
        try {
            StepBy(feed, emNcbiOptimized, line, parameters);
            EXPECT_EQ(message, "") << "no error for line '" << line << "', " << FeedName(feed);
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), message) << "line '" << line << "', " << FeedName(feed);
        }
    }
}

TEST(ParameterConversion, HappensWhenAValueIsFirstNeeded) {
    const std::string badText = "'abc' is not a valid integer value";
    const std::string eleven = "        1 a";
    // Nothing is examined: no parameter is needed.
    ExpectColumnOutcome("", {"abc", "abc", "abc"}, "");
    ExpectColumnOutcome("//", {"abc", "abc", "abc"}, "");
    // Only the indentation is needed while no byte lies beyond it.
    ExpectColumnOutcome("a", {"abc", "10", "1"}, badText);
    ExpectColumnOutcome("ab", {"abc", "10", "1"}, badText);
    ExpectColumnOutcome("          ", {"10", "abc", "abc"}, "");
    // Beyond the indentation block length and separation are needed, in that order.
    ExpectColumnOutcome(eleven, {"10", "abc", "1"}, badText);
    ExpectColumnOutcome(eleven, {"10", "10", "abc"}, badText);
    ExpectColumnOutcome(eleven, {"10", "abc", "xyz"}, badText);
    ExpectColumnOutcome(eleven, {"10", "10 ", "1"}, "'10 ' is not a valid integer value");
}

TEST(ParameterConversion, ZeroDivisorFailsOnlyBeyondTheIndentation) {
    ExpectColumnOutcome("          ", {"10", "0", "0"}, "");
    ExpectColumnOutcome("        1 a", {"10", "0", "0"}, "Division by zero");
    ExpectColumnOutcome("        1 a", {"10", "5", "-5"}, "Division by zero");
    ExpectColumnOutcome("        1 a", {"10", "-2147483648", "$80000000"}, "Division by zero");
}

TEST(ParameterConversion, FilterNeverReadsTheParameters) {
    for (const TFeed feed : kAllFeeds) {
        const TLineResult result = StepBy(feed, emIntelligent, "        1 acgt", {"abc", "", "0"});
        EXPECT_EQ(result.Bytes, "acgt") << FeedName(feed);
    }
}

// The lines of a record read but not written are only looked at for the end marker: it is found
// where FeedLines finds it, in two runs of lines, whatever comes before it.
TEST(PassLines, FindTheEndMarkerWhereFeedLinesDoes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"        1 acgt acgt\n       11 acgt\n", ""},
        {"        1 ac/gt\n       11 a/c\n", "//\nLOCUS       NEXT\n"},
        {"        1 acgt\n 12 / / 3\n", "  12 //\nacgt\n"},
        {"///\n/ 1/\n", "//\n"},
        {"//\n", "        1 acgt\n"},
    };
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent, emAuto}) {
        for (const auto& [first, second] : cases) {
            const std::string bytes = first + second + std::string(kOverrun, '#');
            const std::string_view runs[] = {{bytes.data(), first.size()},
                                             {bytes.data() + first.size(), second.size()}};
            const std::span<const std::string_view> lines(runs, second.empty() ? 1 : 2);
            std::vector<char> room(TSequenceStep::LinesRoom(lines));
            char* out = room.data();
            const char* fed = TSequenceStep(method, {"10", "10", "1"}).FeedLines(lines, out);
            const char* passed =
                TSequenceStep(method, {"10", "10", "1"}).PassLines(lines, room.data());
            EXPECT_EQ(passed, fed) << method << ": " << first << second;
        }
    }
}

}  // namespace
