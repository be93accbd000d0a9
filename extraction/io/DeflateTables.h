// The bit reader and the Huffman tables of the deflate decoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Deflate's bits, least significant first, from bytes that are readable 8 bytes beyond the end
// that counts; reading further than that ends the input (TInputEnded).
class TDeflateBits {
  public:
    struct TInputEnded {};

    TDeflateBits(std::span<const unsigned char> input, std::uint64_t bit) noexcept
        : data_(input.data()), size_(input.size()), next_(bit / 8) {
        Refill();
        Drop(static_cast<unsigned>(bit % 8));
    }

    // Makes at least 56 bits available.
    void Refill() {
        if (next_ + 8 <= size_ + 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data_ + next_, 8);
            bits_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        // Beyond the end: zero bytes, up to where no sound block could still be decoding.
        if (next_ > size_ + 16) throw TInputEnded();
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
            bits_ |= byte << count_;
            ++next_;
            count_ += 8;
        }
    }
    std::uint64_t Peek() const noexcept { return bits_; }
    void Drop(unsigned count) noexcept {
        bits_ >>= count;
        count_ -= count;
    }
    unsigned Take(unsigned count) noexcept {
        const auto value = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << count) - 1));
        Drop(count);
        return value;
    }
    std::uint64_t Position() const noexcept { return next_ * 8 - count_; }
    // Moves to byte `offset`, as a stored block's data leaves the reader.
    void MoveTo(std::size_t offset) {
        next_ = offset;
        bits_ = 0;
        count_ = 0;
        Refill();
    }

    const unsigned char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }

  private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t next_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// A table entry: the code's length to drop (bits 0-4), the extra bits that follow it or the
// index bits of a second-level table (bits 5-8), its kind (bits 9-11), and its value (bits
// 16-31: a literal, a length's or distance's base, a second-level table's offset).
enum TEntryKind : std::uint32_t { ekLiteral, ekCopy, ekEnd, ekSecond, ekInvalid };

constexpr std::uint32_t MakeEntry(unsigned length, unsigned extra, TEntryKind kind,
                                  unsigned value) noexcept {
    return length | (extra << 5) | (static_cast<std::uint32_t>(kind) << 9) | (value << 16);
}
constexpr unsigned EntryLength(std::uint32_t entry) noexcept { return entry & 31; }
constexpr unsigned EntryExtra(std::uint32_t entry) noexcept { return (entry >> 5) & 15; }
constexpr TEntryKind EntryKind(std::uint32_t entry) noexcept {
    return static_cast<TEntryKind>((entry >> 9) & 7);
}
constexpr unsigned EntryValue(std::uint32_t entry) noexcept { return entry >> 16; }

// A canonical Huffman code's decoding table: a first level indexed by kBits bits, and
// second-level tables of the remaining bits up to deflate's 15 for the longer codes.
template <unsigned kBits, std::size_t kSymbols>
class THuffmanTable {
  public:
    static constexpr unsigned kSecondBits = 15 - kBits;
    static constexpr std::size_t kSize = (std::size_t{1} << kBits) + kSymbols * (1u << kSecondBits);

    // Builds the code of `lengths` (0: unused); `entries[s]` is the entry of symbol s with the
    // code's length still to be filled in. Returns false for an over-subscribed code, and for an
    // incomplete one unless `singleAllowed` and it is one code of one bit (deflate's distance
    // code of a block with one distance) or no code at all.
    bool Build(std::span<const std::uint8_t> lengths, const std::uint32_t* entries,
               bool singleAllowed) noexcept;

    std::uint32_t Lookup(std::uint64_t bits) const noexcept {
        std::uint32_t entry = table_[bits & ((1u << kBits) - 1)];
        if (EntryKind(entry) == ekSecond) {
            entry = table_[EntryValue(entry) + ((bits >> kBits) & ((1u << kSecondBits) - 1))];
        }
        return entry;
    }

  private:
    std::array<std::uint32_t, kSize> table_{};
};

template <unsigned kBits, std::size_t kSymbols>
bool THuffmanTable<kBits, kSymbols>::Build(std::span<const std::uint8_t> lengths,
                                           const std::uint32_t* entries,
                                           bool singleAllowed) noexcept {
    std::array<unsigned, 16> count{};
    for (const std::uint8_t length : lengths) ++count[length];
    count[0] = 0;
    int left = 1;
    unsigned used = 0;
    for (unsigned length = 1; length <= 15; ++length) {
        left = (left << 1) - static_cast<int>(count[length]);
        if (left < 0) return false;
        used += count[length];
    }
    if (left > 0 && !(singleAllowed && (used == 0 || (used == 1 && count[1] == 1)))) return false;
    std::array<unsigned, 16> next{};
    for (unsigned length = 1, code = 0; length <= 15; ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    constexpr std::uint32_t kNone = MakeEntry(0, 0, ekInvalid, 0);
    constexpr std::size_t kFirst = std::size_t{1} << kBits;
    for (std::size_t index = 0; index < kFirst; ++index) table_[index] = kNone;
    std::size_t seconds = kFirst;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        const unsigned code = next[length]++;
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < length; ++bit)
            reversed |= ((code >> bit) & 1) << (length - 1 - bit);
        const std::uint32_t entry = entries[symbol] | length;
        if (length <= kBits) {
            for (unsigned index = reversed; index < kFirst; index += 1u << length) {
                table_[index] = entry;
            }
            continue;
        }
        const unsigned first = reversed & (kFirst - 1);
        if (EntryKind(table_[first]) != ekSecond) {
            table_[first] = MakeEntry(kBits, kSecondBits, ekSecond, static_cast<unsigned>(seconds));
            for (unsigned index = 0; index < (1u << kSecondBits); ++index) {
                table_[seconds + index] = kNone;
            }
            seconds += 1u << kSecondBits;
        }
        const std::size_t base = EntryValue(table_[first]);
        for (unsigned index = reversed >> kBits; index < (1u << kSecondBits);
             index += 1u << (length - kBits)) {
            table_[base + index] = entry;
        }
    }
    return true;
}

// The tables of the block being decoded.
struct TDeflateTables {
    static constexpr std::size_t kLiteralSymbols = 288;
    static constexpr std::size_t kDistanceSymbols = 32;

    THuffmanTable<10, kLiteralSymbols> Literals;
    THuffmanTable<8, kDistanceSymbols> Distances;
    THuffmanTable<7, 19> LengthCode;  // the code of a dynamic block's code lengths

    // Reads a dynamic block's code description, BFINAL and BTYPE already taken; false where it
    // is not sound.
    bool ReadDynamic(TDeflateBits& bits);
    // The fixed codes.
    void MakeFixed() noexcept;
};
