// A location's letters, part by part, over the origin of a circular record too.
#include "features/FeatureLetters.h"

#include <algorithm>
#include <array>

namespace {

// The bases of a part in the record's order, as one or, over the origin, two stretches.
std::uint64_t PartLength(const TLocationPart& part, std::uint64_t length) {
    if (part.Between) return 0;
    return part.Start <= part.End ? part.End - part.Start + 1 : length - part.Start + 1 + part.End;
}

}  // namespace

namespace {

// Every byte's pair, made once from the rule below.
char PairOf(char letter) noexcept;

const std::array<char, 256> kPairs = [] {
    std::array<char, 256> pairs{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        pairs[byte] = PairOf(static_cast<char>(byte));
    }
    return pairs;
}();

char PairOf(char letter) noexcept {
    const bool lower = letter >= 'a' && letter <= 'z';
    char pair = letter;
    switch (letter & ~0x20) {
        case 'A':
            pair = 'T';
            break;
        case 'T':
        case 'U':
            pair = 'A';
            break;
        case 'C':
            pair = 'G';
            break;
        case 'G':
            pair = 'C';
            break;
        case 'R':
            pair = 'Y';
            break;
        case 'Y':
            pair = 'R';
            break;
        case 'K':
            pair = 'M';
            break;
        case 'M':
            pair = 'K';
            break;
        case 'B':
            pair = 'V';
            break;
        case 'V':
            pair = 'B';
            break;
        case 'D':
            pair = 'H';
            break;
        case 'H':
            pair = 'D';
            break;
        case 'S':
        case 'W':
        case 'N':
            pair = static_cast<char>(letter & ~0x20);
            break;
        default:
            return letter;
    }
    return lower ? static_cast<char>(pair | 0x20) : pair;
}

}  // namespace

char Complement(char letter) noexcept { return kPairs[static_cast<unsigned char>(letter)]; }

std::string LocationLetters(std::string_view sequence, const TLocation& location, bool circular) {
    const std::uint64_t length = sequence.size();
    CheckLocation(location, length, circular);
    std::uint64_t total = 0;
    for (const TLocationPart& part : location.Parts) total += PartLength(part, length);
    std::string letters;
    letters.reserve(total);
    for (const TLocationPart& part : location.Parts) {
        if (part.Between) continue;
        const std::size_t begin = letters.size();
        if (part.Start <= part.End) {
            letters.append(sequence.substr(part.Start - 1, part.End - part.Start + 1));
        } else {
            letters.append(sequence.substr(part.Start - 1));
            letters.append(sequence.substr(0, part.End));
        }
        if (part.Reverse) {
            std::reverse(letters.begin() + static_cast<std::ptrdiff_t>(begin), letters.end());
            std::transform(letters.begin() + static_cast<std::ptrdiff_t>(begin), letters.end(),
                           letters.begin() + static_cast<std::ptrdiff_t>(begin), Complement);
        }
    }
    return letters;
}

std::optional<std::uint64_t> OffsetInLocation(const TLocation& location, std::uint64_t position,
                                              bool reverse, std::uint64_t length) {
    std::uint64_t before = 0;
    for (const TLocationPart& part : location.Parts) {
        const std::uint64_t partLength = PartLength(part, length);
        if (part.Reverse == reverse && part.Record.empty() && !part.Between) {
            // The position's distance from the part's first base in the record's order.
            std::optional<std::uint64_t> from;
            if (part.Start <= part.End) {
                if (position >= part.Start && position <= part.End) from = position - part.Start;
            } else if (position >= part.Start) {
                from = position - part.Start;
            } else if (position <= part.End) {
                from = length - part.Start + position;
            }
            if (from) return before + (reverse ? partLength - 1 - *from : *from);
        }
        before += partLength;
    }
    return std::nullopt;
}
