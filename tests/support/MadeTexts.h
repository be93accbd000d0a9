// Texts made for the compression tests, the same for a seed on every run.
#pragma once

#include <cstddef>
#include <string>

// Lines like a record's, with repeats near and far, so that a compressor's references reach
// back up to 32 KiB.
std::string RecordLikeText(std::size_t size, unsigned seed);

// Bytes no compressor can shorten.
std::string RandomBytes(std::size_t size, unsigned seed);
