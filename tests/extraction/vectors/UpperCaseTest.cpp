// Raising letters: a to z and nothing else, whether the letters are written over themselves (the
// FASTA writer's buffer) or copied (Python's bytes), in runs long and short enough to take both
// the vector loop and the bytes left after it.
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vectors/UpperCase.h"

namespace {

// Every byte value once; runs cut from it at different starts put each byte on each place of a
// vector.
std::string EveryByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

char Raised(char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

TEST(UpperCaseTest, RaisesOnlyTheLettersAToZ) {
    const std::string bytes = EveryByte();
    for (std::size_t start = 0; start < 40; ++start) {
        for (const std::size_t length :
             {0U, 1U, 15U, 16U, 17U, 31U, 32U, 33U, 63U, 64U, 65U, 200U}) {
            if (start + length > bytes.size()) continue;
            const std::string_view letters(bytes.data() + start, length);
            std::string expected;
            for (const char byte : letters) expected.push_back(Raised(byte));
            std::string copied(length, '\0');
            RaiseLetters(letters, copied.data());
            EXPECT_EQ(copied, expected) << "copied, from " << start << ", " << length << " bytes";
            std::string inPlace(letters);
            RaiseLetters(inPlace, inPlace.data());
            EXPECT_EQ(inPlace, expected)
                << "in place, from " << start << ", " << length << " bytes";
        }
    }
}

TEST(UpperCaseTest, LeavesTheBytesAroundTheRunAsTheyAre) {
    std::string bytes = "abc" + std::string(70, 'q') + "xyz";
    RaiseLetters(std::string_view(bytes).substr(3, 70), bytes.data() + 3);
    EXPECT_EQ(bytes, "abc" + std::string(70, 'Q') + "xyz");
}

}  // namespace
