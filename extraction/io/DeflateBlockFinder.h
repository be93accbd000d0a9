// Where a deflate block begins, for deflate data entered at a byte that no block boundary marks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "io/DeflateDecoder.h"

// Tries every bit: a dynamic block's header read by deflate's strictest rules, then a trial
// decode with the window unknown of kTrialSymbols symbols (or up to the stream's end), through
// the blocks after it too: random bits pass a first header rarely, and the next one practically
// never. Blocks of the other kinds are
// not looked for: they are rare inside a large member, and their headers say too little to be
// told from chance.
class TDeflateBlockFinder {
  public:
    static constexpr std::size_t kTrialSymbols = std::size_t{48} << 10;

    TDeflateBlockFinder() : trial_(2 * (TDecodedChunk::kWindow + kTrialSymbols)) {}

    // The first such bit of `input` (readable TDeflateDecoder::kInputPadding bytes beyond its
    // end) from `from` on, before `until`; none where there is none.
    std::optional<std::uint64_t> Find(std::span<const unsigned char> input, std::uint64_t from,
                                      std::uint64_t until);

  private:
    TDeflateDecoder decoder_;
    TDecodedChunk trial_;
};
