// Where zlib takes its memory from, for the compressor and the decompressor alike.
#pragma once

#include <cstddef>
#include <new>

#include <zlib.h>

// zlib's memory comes from operator new like every other allocation of a run, so that running
// out of it is the same "Out of memory" and the allocation-failure tests reach it.
inline voidpf AllocateForZlib(voidpf /*opaque*/, uInt items, uInt size) {
    return ::operator new (std::size_t{items} * size, std::nothrow);
}

inline void FreeForZlib(voidpf /*opaque*/, voidpf memory) { ::operator delete(memory); }

// Gives `stream` its memory from the functions above.
inline void UseRunMemory(z_stream& stream) {
    stream.zalloc = AllocateForZlib;
    stream.zfree = FreeForZlib;
}
