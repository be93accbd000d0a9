// The watch for the word a line begins with: a record's "LOCUS " or "ID ", an SQ line's "SQ "
// that the line's end may close, over a line cut into pieces at every place.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run/LineWords.h"
#include "run/RecordStarts.h"

namespace {

std::string_view SqWordOf(char first) noexcept { return first == 'S' ? "SQ " : ""; }

struct TWatched {
    bool Word = false;
    std::string Before;       // the bytes held back, then the deciding piece, for another line
    std::string WordAndRest;  // for the word: the word, then the rest of the deciding piece
};

// Gives `line` to a watch as pieces that end at `cuts` (the last piece ends the line).
TWatched Watch(TLineWordWatch& watch, std::string_view line, const std::vector<std::size_t>& cuts) {
    std::size_t from = 0;
    for (std::size_t index = 0; index <= cuts.size(); ++index) {
        const std::size_t to = index < cuts.size() ? cuts[index] : line.size();
        const TLinePiece piece{line.substr(from, to - from), index == cuts.size()};
        from = to;
        switch (watch.Look(piece)) {
            case TLineWordWatch::wvUndecided:
                EXPECT_FALSE(piece.EndsLine) << "undecided at the line's end";
                continue;
            case TLineWordWatch::wvOther:
                return {false,
                        std::string(watch.HeldBefore()) + std::string(piece.Bytes) +
                            std::string(line.substr(from)),
                        ""};
            case TLineWordWatch::wvWord:
                return {true, "",
                        std::string(watch.Word()) + std::string(watch.Rest(piece)) +
                            std::string(line.substr(from))};
        }
    }
    ADD_FAILURE() << "no verdict";
    return {};
}

TEST(LineWords, EveryCutOfALineGivesTheSameVerdictAndBytes) {
    const struct {
        std::string_view Line;
        bool ForSq;
        bool Word;
        std::string_view WordAndRest;  // with the word's space for a TAB after it
    } cases[] = {
        {"LOCUS       X55053", false, true, "LOCUS       X55053"},
        {"LOCUS\tX55053", false, true, "LOCUS X55053"},
        {"ID   P69905; SV 1", false, true, "ID   P69905; SV 1"},
        {"ID\tP69905", false, true, "ID P69905"},
        {"ID", false, false, ""},  // a record's word wants its space
        {"LOCU", false, false, ""},
        {"LOCUSX", false, false, ""},
        {"IDENT", false, false, ""},
        {"        1 acgt", false, false, ""},
        {"", false, false, ""},
        {"SQ   Sequence 4870 BP;", true, true, "SQ   Sequence 4870 BP;"},
        {"SQ\tSequence", true, true, "SQ Sequence"},
        {"SQ", true, true, "SQ "},  // the line's end in the space's place
        {"SQL", true, false, ""},
        {"S", true, false, ""},
        {"ID   P1", true, false, ""},
        {"  SQ", true, false, ""},
    };
    for (const auto& row : cases) {
        // Every way of cutting the line into two or three pieces, empty ones among them.
        std::vector<std::vector<std::size_t>> cutsOf{{}};
        for (std::size_t first = 0; first <= row.Line.size(); ++first) {
            cutsOf.push_back({first});
            for (std::size_t second = first; second <= row.Line.size(); ++second) {
                cutsOf.push_back({first, second});
            }
        }
        for (const std::vector<std::size_t>& cuts : cutsOf) {
            SCOPED_TRACE(testing::Message() << '"' << row.Line << "\" cut at " << cuts.size()
                                            << (cuts.empty() ? 0 : cuts.front()) << ' '
                                            << (cuts.size() > 1 ? cuts.back() : 0));
            TLineWordWatch watch(row.ForSq ? SqWordOf : RecordWordOf, row.ForSq);
            const TWatched watched = Watch(watch, row.Line, cuts);
            EXPECT_EQ(watched.Word, row.Word);
            if (row.Word) {
                EXPECT_EQ(watched.WordAndRest, row.WordAndRest);
            } else {
                // Nothing lost and nothing twice: the held bytes come back before the piece.
                EXPECT_EQ(watched.Before, row.Line);
            }
            // The next line is watched afresh.
            watch.EndLine();
            EXPECT_TRUE(watch.Deciding());
        }
    }
}

}  // namespace
