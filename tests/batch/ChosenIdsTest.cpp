// The chosen identifiers: which names of a record choose it, the lines of an --ids file, and the
// identifiers no record had.
#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChosenIds.h"

namespace {

TRecordInfo Record(std::string_view id, std::string_view accession, std::string_view entryName) {
    TRecordInfo record;
    record.Id = id;
    record.Accession = accession;
    record.EntryName = entryName;
    return record;
}

std::vector<std::string> Missing(TChosenIds& chosen) {
    std::vector<std::string> missing;
    chosen.ForEachMissing([&](std::string_view id) { missing.emplace_back(id); });
    return missing;
}

TEST(ChosenIds, ARecordIsChosenByAnyOfItsNames) {
    const struct {
        const char* Name;
        TRecordInfo Record;
        bool Chosen;
    } cases[] = {
        {"by ACCESSION.VERSION", Record("X55053.1", "X55053", "ATCOR66M"), true},
        {"by accession", Record("AF297471.1", "AF297471", "AF297471"), true},
        {"by entry name", Record("P69905", "P69905", "HBA_HUMAN"), true},
        {"another version of a listed accession", Record("X55053.2", "X55054", "OTHER"), false},
        {"none of its names", Record("M81224.1", "M81224", "BRSKIN1"), false},
        {"a name that only begins like a listed one", Record("X5505", "", ""), false},
        {"a record without names", Record("", "", ""), false},
    };
    for (const auto& row : cases) {
        TChosenIds chosen;
        for (const char* id : {"X55053.1", "AF297471", "HBA_HUMAN", "X55054.1"}) chosen.Add(id);
        EXPECT_EQ(chosen.Chooses(row.Record), row.Chosen) << row.Name;
    }
}

TEST(ChosenIds, TheIdentifiersNoRecordHadAreNamedOnceInTheirOrder) {
    TChosenIds chosen;
    std::istringstream lines(
        "# chosen for the test\n"
        "\n"
        "  X55053.1 \t\n"
        "MISSING.1\r\n"
        "HBA_HUMAN\n"
        "   \n"
        "X55053.1\n"
        "#COMMENTED\n"
        "LAST");
    chosen.AddLines(lines);
    chosen.Add("MISSING.1");
    chosen.Add("");
    chosen.Add("FROM_ID");
    EXPECT_FALSE(chosen.Empty());
    EXPECT_EQ(Missing(chosen),
              (std::vector<std::string>{"X55053.1", "MISSING.1", "HBA_HUMAN", "LAST", "FROM_ID"}));
    EXPECT_TRUE(chosen.Chooses(Record("X55053.1", "X55053", "ATCOR66M")));
    EXPECT_TRUE(chosen.Chooses(Record("P69905", "P69905", "HBA_HUMAN")));
    EXPECT_TRUE(chosen.Chooses(Record("X55053.1", "X55053", "AGAIN")));
    EXPECT_EQ(Missing(chosen), (std::vector<std::string>{"MISSING.1", "LAST", "FROM_ID"}));
}

// The table grows many times over; every identifier must still be found, and only those.
TEST(ChosenIds, ManyIdentifiers) {
    TChosenIds chosen;
    EXPECT_TRUE(chosen.Empty());
    constexpr int kCount = 100000;
    for (int index = 0; index < kCount; ++index) chosen.Add("ID" + std::to_string(index));
    for (int index = 0; index < kCount; index += 2) {
        const std::string id = "ID" + std::to_string(index);
        ASSERT_TRUE(chosen.Chooses(Record(id, "", ""))) << id;
    }
    EXPECT_FALSE(chosen.Chooses(Record("ID" + std::to_string(kCount), "", "")));
    const std::vector<std::string> missing = Missing(chosen);
    ASSERT_EQ(missing.size(), static_cast<std::size_t>(kCount / 2));
    EXPECT_EQ(missing.front(), "ID1");
    EXPECT_EQ(missing.back(), "ID" + std::to_string(kCount - 1));
}

// Identifiers added twice, before the first look-up and after it, among many: each is named
// once, where it was first added, and found by every later look-up; the text the table points
// into shrinks when the repeats leave it, and nothing else moves out of place.
TEST(ChosenIds, RepeatsBeforeAndAfterALookUpAreOneIdentifier) {
    TChosenIds chosen;
    constexpr int kCount = 5000;
    const auto id = [](int index) { return "AB" + std::to_string(index) + ".1"; };
    for (int index = 0; index < kCount; ++index) {
        chosen.Add(id(index));
        // Every third one again, a few places later.
        if (index >= 5 && index % 3 == 0) chosen.Add(id(index - 5));
    }
    ASSERT_TRUE(chosen.Chooses(Record(id(7), "", "")));
    // Added again after a look-up: once more an identifier already there, found or not.
    for (int index = 0; index < kCount; index += 2) chosen.Add(id(index));
    chosen.Add("NEW.1");
    for (int index = 0; index < kCount; index += 4) {
        ASSERT_TRUE(chosen.Chooses(Record(id(index), "", ""))) << id(index);
    }
    EXPECT_FALSE(chosen.Chooses(Record(id(kCount), "", "")));
    EXPECT_FALSE(chosen.Chooses(Record("AB1", "", "")));
    std::vector<std::string> expected;
    for (int index = 0; index < kCount; ++index) {
        if (index % 4 != 0 && index != 7) expected.push_back(id(index));
    }
    expected.emplace_back("NEW.1");
    EXPECT_EQ(Missing(chosen), expected);
}

// Each of two names of one record counts as found: the look-up of the second is not skipped once
// the first chose the record.
TEST(ChosenIds, EveryNameOfARecordThatIsChosenIsFound) {
    TChosenIds chosen;
    chosen.Add("X56734.1");
    chosen.Add("X56734");
    chosen.Add("CHIT");
    EXPECT_TRUE(chosen.Chooses(Record("X56734.1", "X56734", "CHIT")));
    EXPECT_EQ(Missing(chosen), std::vector<std::string>{});
}

// A table of a power of two of identifiers, none of which any record has: the look-up of a name
// that is not there ends, since the table is never full. Run in a child process, which a look-up
// that never ends cannot take the test down with.
TEST(ChosenIds, ALookUpOfAMissingNameEndsWhateverTheCount) {
    for (const int count : {8, 16, 32, 64}) {
        SCOPED_TRACE(count);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ended by the alarm when a look-up goes round the table for ever.
            ::alarm(20);
            TChosenIds chosen;
            for (int id = 0; id < count; ++id)
                chosen.Add(std::string("ABSENT").append(std::to_string(id)));
            bool chosenOnce = false;
            for (int record = 0; record < 1000; ++record) {
                chosenOnce = chosen.Chooses(Record(std::string("R").append(std::to_string(record)),
                                                   "A", "E")) ||
                             chosenOnce;
            }
            ::_exit(chosenOnce ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "the look-up never ended"
                                                                   : "a missing name was chosen");
    }
}

// The lines of an IDs file read in pieces of any size, into room made for them or not: a line
// split between two reads, a CR of a CR LF split from its LF, blanks, comments and blank lines
// at a piece's edge, a NUL inside an ID and a last line without its line end all give the same
// identifiers.
TEST(ChosenIds, LinesReadInPiecesOfAnySize) {
    using namespace std::string_literals;
    const std::string lines =
        "# header\r\nONE.1\n  TWO\t\r\n\n\t\nTHREE_THREE_THREE_THREE\r\n#not.an.id\nONE.1\n"
        "NUL\0INSIDE\n\vVT\nONE.12\n\fFF\nLAST"s;
    // A vertical tab after the end byte of an ID no record had, a form feed after that of one a
    // record had: each is a byte of its ID, not an end.
    const std::vector<std::string> expected{"ONE.1",        "TWO",  "THREE_THREE_THREE_THREE",
                                            "NUL\0INSIDE"s, "\vVT", "ONE.12",
                                            "\fFF",         "LAST"};
    for (const std::size_t piece : {1U, 2U, 3U, 5U, 8U, 13U, 64U, 4096U}) {
        for (const bool reserved : {false, true}) {
            SCOPED_TRACE(testing::Message() << piece << (reserved ? " reserved" : ""));
            TChosenIds chosen;
            chosen.Add("GIVEN");
            if (reserved) chosen.Reserve(lines.size());
            std::size_t at = 0;
            const std::size_t named = chosen.AddLinesRead([&](char* into, std::size_t room) {
                const std::size_t count = std::min({piece, room, lines.size() - at});
                std::copy_n(lines.data() + at, count, into);
                at += count;
                return count;
            });
            EXPECT_EQ(named, 9U);
            std::vector<std::string> all{"GIVEN"};
            all.insert(all.end(), expected.begin(), expected.end());
            EXPECT_EQ(Missing(chosen), all);
            EXPECT_TRUE(chosen.Chooses(Record("ONE.12", "ONE", "")));
            EXPECT_FALSE(chosen.Chooses(Record("ONE.2", "ONE.", "NUL")));
            all.erase(std::find(all.begin(), all.end(), "ONE.12"));
            EXPECT_EQ(Missing(chosen), all);
        }
    }
}

// Many identifiers that differ only in their last byte, or only in their length, of lengths from
// 1 to 47 bytes, half of them in the set, each added twice: in a table of this size many of them
// share a tag with a neighbour in their group of slots, and some have their home slot among the
// last eight. Each is named once among those no record had, and chosen exactly when it is in
// the set.
TEST(ChosenIds, NamesThatDifferOnlyLateOrInLengthAreToldApart) {
    std::vector<std::string> names;
    for (int number = 0; number < 40000; ++number) {
        const std::string stem = std::string("P").append(std::to_string(number));
        names.push_back(stem + ".1");
        names.push_back(stem + ".2");  // differs from the one before in its last byte alone
        names.push_back(stem);         // the beginning of both
        std::string longer(static_cast<std::size_t>(number % 42), 'x');
        names.push_back(longer.append(std::to_string(number)));
    }
    TChosenIds chosen;
    std::set<std::string> listed;
    std::vector<std::string> inOrder;
    for (const bool again : {false, true}) {
        for (std::size_t index = 0; index < names.size(); index += 2) {
            chosen.Add(names[index]);
            if (!again) {
                listed.insert(names[index]);
                inOrder.push_back(names[index]);
            }
        }
    }
    EXPECT_EQ(Missing(chosen), inOrder);
    for (const std::string& name : names) {
        ASSERT_EQ(chosen.ChoosesName(name), listed.contains(name)) << name;
    }
    EXPECT_EQ(Missing(chosen), std::vector<std::string>{});
}

}  // namespace

// The identifiers no record had, taken part by part for parts of every size from one byte to
// past the whole text: the parts one after the other give each once, in their order, whether a
// part begins at an identifier, inside one, on its end byte or inside a run of found ones.
TEST(ChosenIds, MissingIdentifiersByPartsAreThoseOfTheWholeSet) {
    // Of 2 to 15 bytes; every fifth from the twentieth on, and a run of eight, found.
    const auto idOf = [](std::size_t index) {
        return std::string(1 + index % 13, static_cast<char>('a' + index % 26)) +
               std::to_string(index);
    };
    const auto isFound = [](std::size_t index) {
        return (index >= 20 && index % 5 == 0) || (index >= 40 && index < 48);
    };
    TChosenIds chosen;
    std::vector<std::string> expected;
    for (std::size_t index = 0; index < 60; ++index) {
        chosen.Add(idOf(index));
        if (!isFound(index)) expected.push_back(idOf(index));
    }
    chosen.Add(idOf(0));  // added twice: named once
    for (std::size_t index = 0; index < 60; ++index) {
        if (isFound(index)) {
            ASSERT_TRUE(chosen.ChoosesName(idOf(index)));
        }
    }
    ASSERT_EQ(Missing(chosen), expected);
    const std::size_t text = chosen.TextSize();
    for (std::size_t bytes = 1; bytes <= text + 2; ++bytes) {
        SCOPED_TRACE(bytes);
        const std::size_t parts = chosen.MissingParts(bytes);
        EXPECT_EQ(parts, (text + bytes - 1) / bytes);
        std::vector<std::string> missing;
        for (std::size_t part = 0; part < parts; ++part) {
            chosen.ForEachMissingIn(part, bytes,
                                    [&](std::string_view id) { missing.emplace_back(id); });
        }
        EXPECT_EQ(missing, expected);
    }
}
