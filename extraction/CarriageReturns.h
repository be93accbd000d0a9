// Removal of the CR bytes that the reading convention drops.
#pragma once

#include <cstddef>

// Removes every CR from [begin, end) in place, moving the stretches between them down; returns
// the new length.
std::size_t DropCarriageReturns(char* begin, char* end);
