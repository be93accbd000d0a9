// Deflate blocks decoded into 16-bit symbols while the window is unknown, into bytes once it no
// longer matters.
#include "io/DeflateDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

enum TBlockEnd { beEnd, beFull, beDamaged };

// Copies a back-reference of `length` symbols from `distance` symbols back; words at a time where
// they cannot overlap, which may write up to 7 bytes beyond the copy (the buffers' slack).
template <typename TSymbol>
inline void Copy(TSymbol* to, unsigned distance, unsigned length) noexcept {
    const TSymbol* from = to - distance;
    if (distance * sizeof(TSymbol) >= 16) {
        TSymbol* const end = to + length;
        do {
            std::memcpy(to, from, 16);
            to += 16 / sizeof(TSymbol);
            from += 16 / sizeof(TSymbol);
        } while (to < end);
    } else if (distance * sizeof(TSymbol) >= 8) {
        TSymbol* const end = to + length;
        do {
            std::memcpy(to, from, 8);
            to += 8 / sizeof(TSymbol);
            from += 8 / sizeof(TSymbol);
        } while (to < end);
    } else {
        for (unsigned index = 0; index < length; ++index) to[index] = from[index];
    }
}

// Decodes one Huffman-coded block into `out` from `at` on, with nothing before `lowest` to
// refer to and no output at or past `limit`; `at` is the end of the output when it ends.
template <typename TSymbol>
TBlockEnd DecodeCodedWith(TDeflateBits& bits, const TDeflateTables& tables, TSymbol* out,
                          std::size_t& at, std::size_t limit, std::size_t lowest);

// The bit reader as a local copy, so that the output's stores (bytes may alias anything) do not
// make the compiler keep it in memory.
template <typename TSymbol>
TBlockEnd DecodeCoded(TDeflateBits& bits, const TDeflateTables& tables, TSymbol* out,
                      std::size_t& at, std::size_t limit, std::size_t lowest) {
    TDeflateBits local = bits;
    std::size_t position = at;
    const TBlockEnd end = DecodeCodedWith(local, tables, out, position, limit, lowest);
    bits = local;
    at = position;
    return end;
}

template <typename TSymbol>
TBlockEnd DecodeCodedWith(TDeflateBits& bits, const TDeflateTables& tables, TSymbol* out,
                          std::size_t& at, std::size_t limit, std::size_t lowest) {
    std::size_t position = at;
    for (;;) {
        if (position + 258 > limit) return beFull;
        bits.Refill();
        const std::uint32_t entry = tables.Literals.Lookup(bits.Peek());
        bits.Drop(EntryLength(entry));
        const TEntryKind kind = EntryKind(entry);
        if (kind == ekLiteral) {
            out[position++] = static_cast<TSymbol>(EntryValue(entry));
            // A second literal from the same bits, when they are there for its longest code.
            const std::uint32_t next = tables.Literals.Lookup(bits.Peek());
            if (EntryKind(next) == ekLiteral) {
                bits.Drop(EntryLength(next));
                out[position++] = static_cast<TSymbol>(EntryValue(next));
            }
            continue;
        }
        if (kind != ekCopy) {
            if (kind != ekEnd) return beDamaged;
            at = position;
            return beEnd;
        }
        const unsigned length = EntryValue(entry) + bits.Take(EntryExtra(entry));
        const std::uint32_t far = tables.Distances.Lookup(bits.Peek());
        if (EntryKind(far) != ekCopy) return beDamaged;
        bits.Drop(EntryLength(far));
        const unsigned distance = EntryValue(far) + bits.Take(EntryExtra(far));
        if (distance > position - lowest) return beDamaged;
        Copy(out + position, distance, length);
        position += length;
    }
}

// A stored block, its three header bits taken.
template <typename TSymbol>
TBlockEnd DecodeStored(TDeflateBits& bits, TSymbol* out, std::size_t& at, std::size_t limit) {
    const std::size_t start = (bits.Position() + 7) / 8;
    if (start + 4 > bits.Size()) throw TDeflateBits::TInputEnded();
    const unsigned char* header = bits.Data() + start;
    const unsigned length = header[0] | (header[1] << 8);
    const unsigned check = header[2] | (header[3] << 8);
    if ((length ^ check) != 0xffff) return beDamaged;
    if (start + 4 + length > bits.Size()) throw TDeflateBits::TInputEnded();
    if (at + length > limit) return beFull;
    std::copy_n(header + 4, length, out + at);
    at += length;
    bits.MoveTo(start + 4 + length);
    return beEnd;
}

bool HoldsMarker(const std::uint16_t* symbols, std::size_t count) noexcept {
    std::uint16_t any = 0;
    for (std::size_t index = 0; index < count; ++index) any |= symbols[index];
    return (any & TDecodedChunk::kMarker) != 0;
}

}  // namespace

TDecodedChunk::TDecodedChunk(std::size_t capacity)
    : capacity_(std::max(capacity, 4 * kWindow) & ~std::size_t{1}),
      storage_(new std::uint16_t[(capacity_ + kSlack) / 2]) {}

std::span<const unsigned char> TDecodedChunk::Resolve(const unsigned char* window) noexcept {
    // Every symbol's byte from one table, without a branch: literals as they are, markers as
    // the window's bytes.
    std::array<unsigned char, 65536> bytes;
    for (unsigned symbol = 0; symbol < 256; ++symbol)
        bytes[symbol] = static_cast<unsigned char>(symbol);
    std::memcpy(bytes.data() + kMarker, window, kWindow);
    const std::uint16_t* from = Symbol() + kWindow;
    // Each byte lands at or before the symbol it comes from: in place, front to back, a group
    // of symbols read before its bytes are written.
    unsigned char* to = Byte() + 2 * kWindow;
    constexpr std::size_t kGroup = 32;
    std::size_t index = 0;
    for (; index + kGroup <= symbolCount_; index += kGroup) {
        std::uint16_t group[kGroup];
        std::memcpy(group, from + index, sizeof group);
        unsigned char out[kGroup];
        for (std::size_t at = 0; at < kGroup; ++at) out[at] = bytes[group[at]];
        std::memcpy(to + index, out, kGroup);
    }
    for (; index < symbolCount_; ++index) to[index] = bytes[from[index]];
    return {to, symbolCount_};
}

void TDeflateDecoder::Decode(std::span<const unsigned char> input, std::uint64_t startBit,
                             std::uint64_t stopBit, const std::string_view* window,
                             TDecodedChunk& chunk) {
    constexpr std::size_t kWindow = TDecodedChunk::kWindow;
    std::uint16_t* const symbols = chunk.Symbol();
    bool asBytes = window != nullptr;
    std::size_t lowest = 0;
    std::size_t byteBase = 0;
    if (asBytes) {
        const std::size_t kept = std::min(window->size(), kWindow);
        if (kept > 0) {
            std::memcpy(chunk.Byte() + kWindow - kept, window->data() + window->size() - kept,
                        kept);
        }
        lowest = kWindow - kept;
    } else {
        for (std::size_t index = 0; index < kWindow; ++index) {
            symbols[index] = static_cast<std::uint16_t>(TDecodedChunk::kMarker + index);
        }
    }
    std::size_t symbolEnd = kWindow;  // the symbols committed, the window's markers included
    std::size_t at = kWindow;         // the end of the output in the buffer being written
    std::size_t committed = at;       // that end at the last block boundary
    std::uint64_t boundary = startBit;
    TDecodeStop stop = dsDamaged;
    try {
        TDeflateBits bits(input, startBit);
        for (;;) {
            if (boundary >= stopBit) {
                stop = dsBoundary;
                break;
            }
            unsigned char* const bytes = chunk.Byte() + byteBase;
            const std::size_t byteLimit = chunk.capacity_ - byteBase;
            const std::size_t symbolLimit = chunk.capacity_ / 2;
            bits.Refill();
            const bool final = bits.Take(1) != 0;
            const unsigned type = bits.Take(2);
            TBlockEnd end = beDamaged;
            if (type == 0) {
                end = asBytes ? DecodeStored(bits, bytes, at, byteLimit)
                              : DecodeStored(bits, symbols, at, symbolLimit);
            } else if (type == 1 || (type == 2 && tables_.ReadDynamic(bits))) {
                if (type == 1) tables_.MakeFixed();
                end = asBytes ? DecodeCoded(bits, tables_, bytes, at, byteLimit, lowest)
                              : DecodeCoded(bits, tables_, symbols, at, symbolLimit, lowest);
            }
            if (end != beEnd) {
                stop = end == beFull ? dsFull : dsDamaged;
                break;
            }
            if (bits.Position() > input.size() * 8) {
                stop = dsEnded;
                break;
            }
            boundary = bits.Position();
            committed = at;
            if (final) {
                stop = dsFinal;
                break;
            }
            // 32 KiB without a marker: what follows can only refer to them. The bytes go on
            // after the symbols, the 32 KiB first; the room left must hold a window and a block.
            if (!asBytes && at >= 2 * kWindow && 2 * at + 4 * kWindow <= chunk.capacity_ &&
                !HoldsMarker(symbols + at - kWindow, kWindow)) {
                symbolEnd = at;
                byteBase = 2 * at;
                unsigned char* const to = chunk.Byte() + byteBase;
                for (std::size_t index = 0; index < kWindow; ++index) {
                    to[index] = static_cast<unsigned char>(symbols[at - kWindow + index]);
                }
                asBytes = true;
                at = committed = kWindow;
            }
        }
    } catch (const TDeflateBits::TInputEnded&) {
        stop = dsEnded;
    }
    chunk.asBytes_ = asBytes;
    chunk.byteBase_ = byteBase;
    if (asBytes) {
        chunk.symbolCount_ = window != nullptr ? 0 : symbolEnd - kWindow;
        chunk.byteCount_ = committed - kWindow;
    } else {
        chunk.symbolCount_ = committed - kWindow;
        chunk.byteCount_ = 0;
    }
    chunk.endBit_ = boundary;
    chunk.stop_ = stop;
}

bool TDeflateDecoder::DynamicHeaderAt(std::span<const unsigned char> input, std::uint64_t bit) {
    try {
        TDeflateBits bits(input, bit);
        if (bits.Take(3) != 4) return false;
        return tables_.ReadDynamic(bits) && bits.Position() <= input.size() * 8;
    } catch (const TDeflateBits::TInputEnded&) {
        return false;
    }
}
