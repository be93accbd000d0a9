// What bzip2's compressor and decompressor share: their memory, and the room of a step, which
// libbz2 counts in 32 bits.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <span>
#include <string_view>

#include <bzlib.h>

#include "io/CodecMemory.h"

inline void* AllocateForBzip2(void* /*opaque*/, int count, int size) {
    return AllocateForCodec(static_cast<std::size_t>(count), static_cast<std::size_t>(size));
}

inline void FreeForBzip2(void* /*opaque*/, void* memory) { FreeForCodec(memory); }

// A stream not yet begun, whose memory comes from the run's.
inline bz_stream Bzip2StreamOnRunMemory() {
    bz_stream stream{};
    stream.bzalloc = AllocateForBzip2;
    stream.bzfree = FreeForBzip2;
    return stream;
}

// Gives `stream` as much of `input` and `output` as its counts reach; returns whether that is
// all of `input`.
inline bool OpenBzip2Room(bz_stream& stream, std::string_view input, std::span<char> output) {
    const auto inputTaken = static_cast<unsigned>(std::min<std::size_t>(input.size(), UINT_MAX));
    stream.next_in = const_cast<char*>(input.data());
    stream.avail_in = inputTaken;
    stream.next_out = output.data();
    stream.avail_out = static_cast<unsigned>(std::min<std::size_t>(output.size(), UINT_MAX));
    return inputTaken == input.size();
}

// After a step in the room OpenBzip2Room gave: moves `input` past what the step read and
// `output` past what it wrote; returns whether it read or wrote anything.
inline bool CloseBzip2Room(const bz_stream& stream, std::string_view& input,
                           std::span<char>& output) {
    const auto used = static_cast<std::size_t>(stream.next_in - input.data());
    const auto produced = static_cast<std::size_t>(stream.next_out - output.data());
    input.remove_prefix(used);
    output = output.subspan(produced);
    return used != 0 || produced != 0;
}
