// How far the steps for blocks of whole lines may read past the lines they are given, and write
// past the bytes they produce: they move sixteen bytes at a time.
#pragma once

#include <cstddef>

inline constexpr std::size_t kOverrun = 16;
