// Deflate's code descriptions read into decoding tables.
#include "io/DeflateTables.h"

namespace {

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of its code-length code.
constexpr std::array<std::uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

struct TEntries {
    std::array<std::uint32_t, TDeflateTables::kLiteralSymbols> Literals{};
    std::array<std::uint32_t, TDeflateTables::kDistanceSymbols> Distances{};
    std::array<std::uint32_t, 19> LengthCodes{};

    constexpr TEntries() {
        for (unsigned symbol = 0; symbol < 256; ++symbol) {
            Literals[symbol] = MakeEntry(0, 0, ekLiteral, symbol);
        }
        Literals[256] = MakeEntry(0, 0, ekEnd, 0);
        for (unsigned index = 0; index < kLengthBase.size(); ++index) {
            Literals[257 + index] = MakeEntry(0, kLengthExtra[index], ekCopy, kLengthBase[index]);
        }
        // 286 and 287 have codes in the fixed code, but no meaning.
        Literals[286] = Literals[287] = MakeEntry(0, 0, ekInvalid, 0);
        for (unsigned index = 0; index < kDistanceBase.size(); ++index) {
            Distances[index] = MakeEntry(0, kDistanceExtra[index], ekCopy, kDistanceBase[index]);
        }
        Distances[30] = Distances[31] = MakeEntry(0, 0, ekInvalid, 0);
        for (unsigned symbol = 0; symbol < 19; ++symbol) {
            LengthCodes[symbol] = MakeEntry(0, 0, ekLiteral, symbol);
        }
    }
};

constexpr TEntries kEntries;

}  // namespace

bool TDeflateTables::ReadDynamic(TDeflateBits& bits) {
    bits.Refill();
    const unsigned literals = bits.Take(5) + 257;
    const unsigned distances = bits.Take(5) + 1;
    const unsigned lengthCodes = bits.Take(4) + 4;
    if (literals > 286 || distances > 30) return false;
    std::array<std::uint8_t, 19> codeLengths{};
    for (unsigned index = 0; index < lengthCodes; ++index) {
        if (index % 14 == 0) bits.Refill();
        codeLengths[kLengthOrder[index]] = static_cast<std::uint8_t>(bits.Take(3));
    }
    THuffmanTable<7, 19>& lengthCode = LengthCode;
    if (!lengthCode.Build(codeLengths, kEntries.LengthCodes.data(), false)) return false;
    std::array<std::uint8_t, 286 + 30> lengths{};
    const unsigned total = literals + distances;
    unsigned at = 0;
    while (at < total) {
        bits.Refill();
        const std::uint32_t entry = lengthCode.Lookup(bits.Peek());
        if (EntryKind(entry) != ekLiteral) return false;
        bits.Drop(EntryLength(entry));
        const unsigned symbol = EntryValue(entry);
        if (symbol < 16) {
            lengths[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        unsigned repeat = 0;
        if (symbol == 16) {
            if (at == 0) return false;
            value = lengths[at - 1];
            repeat = 3 + bits.Take(2);
        } else if (symbol == 17) {
            repeat = 3 + bits.Take(3);
        } else {
            repeat = 11 + bits.Take(7);
        }
        if (at + repeat > total) return false;
        for (; repeat > 0; --repeat) lengths[at++] = value;
    }
    if (lengths[256] == 0) return false;
    const std::span<const std::uint8_t> all(lengths.data(), total);
    return Literals.Build(all.first(literals), kEntries.Literals.data(), false) &&
           Distances.Build(all.subspan(literals), kEntries.Distances.data(), true);
}

void TDeflateTables::MakeFixed() noexcept {
    std::array<std::uint8_t, kLiteralSymbols> literals{};
    for (unsigned symbol = 0; symbol < kLiteralSymbols; ++symbol) {
        literals[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    std::array<std::uint8_t, kDistanceSymbols> distances{};
    distances.fill(5);
    Literals.Build(literals, kEntries.Literals.data(), false);
    Distances.Build(distances, kEntries.Distances.data(), false);
}
