// The scans of short texts against counting byte by byte: every length around the 16 bytes a
// step looks at, the byte at every place, once, twice and three times, and the bytes just
// outside the text never counted.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vectors/ShortScans.h"

namespace {

TEST(ShortScansTest, FindTheByteItsFirstPlaceAndTheParityOfItsCount) {
    // Quotes around the text that it must not see.
    const std::string around(80, '"');
    for (std::size_t length = 0; length <= 50; ++length) {
        for (std::size_t first = 0; first <= length; ++first) {
            for (const std::size_t times : {0U, 1U, 2U, 3U}) {
                std::string bytes = around;
                std::string_view text(bytes.data() + 15, length);
                std::fill_n(bytes.begin() + 15, length, 'a');
                for (std::size_t i = 0; i < times && first + 7 * i < length; ++i) {
                    bytes[15 + first + 7 * i] = '"';
                }
                const auto count =
                    static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
                EXPECT_EQ(HoldsByte(text, '"'), count > 0)
                    << length << " " << first << " " << times;
                EXPECT_EQ(HoldsByteOddly(text, '"'), count % 2 == 1)
                    << length << " " << first << " " << times;
                EXPECT_EQ(FirstByte(text, '"'), text.find('"'))
                    << length << " " << first << " " << times;
            }
        }
    }
}

}  // namespace
