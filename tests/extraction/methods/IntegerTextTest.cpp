// Conversion of the column method's parameter texts.
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "Errors.h"
#include "methods/IntegerText.h"

namespace {

struct TValidCase {
    // A view is enough here, as the rows below are built from string literals, which outlive every
    // test.
    std::string_view Text;
    std::int32_t Value;
};

class IntegerTextValid : public testing::TestWithParam<TValidCase> {};

TEST_P(IntegerTextValid, Converts) {
    // The quotes in the message make leading spaces of a failing text visible.
    EXPECT_EQ(TextToInteger(GetParam().Text), GetParam().Value)
        << "text: '" << GetParam().Text << "'";
}

// Decimal texts must fit the signed 32-bit range, but hexadecimal ones may fill all 32 bits and
// are read as two's complement: $7FFFFFFF gives 2147483647, $80000000 gives INT32_MIN and
// $FFFFFFFF gives -1. Leading zeros don't count towards the size, so $00000000ffffffff still fits.
INSTANTIATE_TEST_SUITE_P(
    Forms, IntegerTextValid,
    testing::Values(TValidCase{"10", 10}, TValidCase{"0", 0}, TValidCase{"-0", 0},
                    TValidCase{"+7", 7}, TValidCase{"-7", -7}, TValidCase{"007", 7},
                    TValidCase{"   42", 42}, TValidCase{" -3", -3},
                    TValidCase{"2147483647", 2147483647}, TValidCase{"-2147483648", INT32_MIN},
                    TValidCase{"000000000002147483647", 2147483647}, TValidCase{"$1F", 31},
                    TValidCase{"x1f", 31}, TValidCase{"X1F", 31}, TValidCase{"0x1F", 31},
                    TValidCase{"0XaB", 171}, TValidCase{"  $10", 16},
                    TValidCase{"$7FFFFFFF", 2147483647}, TValidCase{"$80000000", INT32_MIN},
                    TValidCase{"$FFFFFFFF", -1}, TValidCase{"0xffffffff", -1},
                    TValidCase{"$000000001", 1}, TValidCase{"$00000000ffffffff", -1},
                    TValidCase{"$0", 0}));

class IntegerTextInvalid : public testing::TestWithParam<std::string_view> {};

TEST_P(IntegerTextInvalid, FailsWithTheText) {
    const std::string_view text = GetParam();
    try {
        // An exception of another type is not caught below and fails the test as well.
        TextToInteger(text);
        FAIL() << "converted '" << text << "'";
    } catch (const EConvertError& error) {
        // The message must quote the text unchanged, spaces and control characters included.
        EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
}

// Spaces may only lead, and a sign needs a decimal digit right after it, so "-$5" fails.
// $100000000 needs a 33rd bit. "5" is a literal of its own because the escape \xA0 would otherwise
// take it in as a further hex digit.
INSTANTIATE_TEST_SUITE_P(Forms, IntegerTextInvalid,
                         testing::Values("", " ", "abc", "10 ", "1 0", "- 5", "+ 5", "+", "-",
                                         "--5", "+-5", "\t5", "5\t", "2147483648", "-2147483649",
                                         "99999999999", "$", "x", "0x", "0X", "$100000000", "$1G",
                                         "-$5", "+$5", "$-5", "0x-1", "1e3", "1.0", "0b101",
                                         "\xC2\xA0"
                                         "5",
                                         "5\n", "$ 5"));

}  // namespace
