// Fuzzes the two methods one line at a time: the start-marker tests, the sequence-line steps
// with arbitrary parameter texts, the parameter conversion and the vector packing of bytes, each
// against the plain restatement of its rule.
//
// Input: optionally a first line "@INDENTATION\tBLOCK LENGTH\tBLOCK SEPARATION" (texts left out
// keep their defaults), then lines as a record holds them; a record file is a valid input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "NaiveRules.h"
#include "methods/ExtractionMethods.h"
#include "methods/IntegerText.h"
#include "vectors/PackBytes.h"

namespace {

using fuzzcheck::Expect;
using fuzzcheck::ExpectEqual;
using fuzzcheck::HoldsAnyOf;

constexpr std::string_view kDigitsAndSpace = " 0123456789";

// Takes the parameter line off the front of `input`.
TColumnParameters TakeParameters(std::string_view& input) {
    TColumnParameters parameters;
    if (!input.starts_with('@')) return parameters;
    const std::size_t end = std::min(input.find('\n'), input.size());
    std::string_view header = input.substr(1, end - 1);
    input.remove_prefix(std::min(end + 1, input.size()));
    std::string* texts[] = {&parameters.Indentation, &parameters.BlockLength,
                            &parameters.BlockSeparation};
    for (std::string* text : texts) {
        const std::size_t tab = std::min(header.find('\t'), header.size());
        *text = std::string(header.substr(0, tab));
        if (tab == header.size()) break;
        header.remove_prefix(tab + 1);
    }
    return parameters;
}

void CheckConversion(const std::string& text) {
    std::string actual;
    std::string expected;
    try {
        actual = std::to_string(TextToInteger(text));
    } catch (...) {
        actual = DescribeCurrentError();
    }
    try {
        expected = std::to_string(naive::ConvertText(text));
    } catch (...) {
        expected = DescribeCurrentError();
    }
    if (actual != expected) {
        ExpectEqual(actual, expected, "conversion of '" + fuzzcheck::Printable(text) + "'");
    }
}

std::string Describe(const TLineResult& result) {
    return result.IsEndMarker ? std::string("end marker") : "bytes " + result.Bytes;
}

void CheckLine(TExtractionMethod method, std::string_view line,
               const TColumnParameters& parameters) {
    const std::string_view name = method == emNcbiOptimized ? "column method"
                                  : method == emIntelligent ? "filter"
                                                            : "record layout";
    if (IsStartMarker(method, line) != naive::IsStartMarker(method, line)) {
        Expect(false, std::string(name) + " start marker of '" + fuzzcheck::Printable(line) + "'");
    }

    std::string actual;
    std::string expected;
    try {
        const TLineResult result = ProcessSequenceLine(method, line, parameters);
        Expect(!HoldsAnyOf(result.Bytes, "\r\n"), "no CR or LF in the output");
        Expect(!result.IsEndMarker || result.Bytes.empty(), "nothing for an end marker");
        if (method != emNcbiOptimized) {
            Expect(!HoldsAnyOf(result.Bytes, kDigitsAndSpace), "filter: no space or digit left");
        }
        actual = Describe(result);
    } catch (...) {
        actual = DescribeCurrentError();
    }
    try {
        expected = Describe(naive::ProcessSequenceLine(method, line, parameters));
    } catch (...) {
        expected = DescribeCurrentError();
    }
    if (actual != expected) {
        ExpectEqual(actual, expected,
                    std::string(name) + " step of '" + fuzzcheck::Printable(line) + "'");
    }
}

// Every vector level of the packing against the byte-by-byte one, for every class of dropped
// bytes, with two different tails after the last full vector, into separate room and in place.
// Each gets exactly the room its contract asks for, so that a store beyond it is caught.
void CheckPacking(std::string_view bytes) {
    for (std::size_t skip = 0; skip < 2 && skip <= bytes.size(); ++skip) {
        const std::string_view part = bytes.substr(skip);
        for (const TDroppedBytes dropped :
             {dbCarriageReturns, dbSpacesAndDigits, dbSpacesDigitsAndLineFeeds}) {
            const std::unique_ptr<char[]> portable(new char[part.size()]);
            const char* portableEnd = PackBytesWith(vlPortable, dropped, part, portable.get());
            const std::string_view expected(portable.get(),
                                            static_cast<std::size_t>(portableEnd - portable.get()));
            for (int level = vlSsse3; level <= VectorLevel(); ++level) {
                const auto vectorLevel = static_cast<TVectorLevel>(level);
                const std::unique_ptr<char[]> packed(new char[part.size()]);
                const char* packedEnd = PackBytesWith(vectorLevel, dropped, part, packed.get());
                ExpectEqual({packed.get(), static_cast<std::size_t>(packedEnd - packed.get())},
                            expected, "PackBytes at level " + std::to_string(level));
                std::copy(part.begin(), part.end(), packed.get());
                packedEnd =
                    PackBytesWith(vectorLevel, dropped, {packed.get(), part.size()}, packed.get());
                ExpectEqual({packed.get(), static_cast<std::size_t>(packedEnd - packed.get())},
                            expected, "PackBytes in place at level " + std::to_string(level));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const TColumnParameters parameters = TakeParameters(input);
    CheckConversion(parameters.Indentation);
    CheckConversion(parameters.BlockLength);
    CheckConversion(parameters.BlockSeparation);
    CheckPacking(input);
    for (const std::string& line : naive::SplitLines(input)) {
        CheckLine(emNcbiOptimized, line, parameters);
        CheckLine(emIntelligent, line, parameters);
        CheckLine(emAuto, line, parameters);
    }
    return 0;
}
