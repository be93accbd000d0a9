// Where the compression libraries take their memory from.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

// `count` items of `size` bytes from operator new, like every other allocation of a run, so that
// running out of it is the same "Out of memory" and the allocation-failure tests reach it;
// nullptr when there is none, as the libraries expect.
inline void* AllocateForCodec(std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
    return ::operator new(count* size, std::nothrow);
}

inline void FreeForCodec(void* memory) noexcept { ::operator delete(memory); }
