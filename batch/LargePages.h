// An allocator for the batch's large arrays, whose memory the kernel is asked to back by its
// large pages.
#pragma once

#include <cstddef>
#include <new>

// Marks the whole pages of `bytes` bytes at `memory` for the kernel's large pages where the
// system has them (Linux's transparent huge pages); elsewhere it does nothing.
void AdviseLargePages(void* memory, std::size_t bytes) noexcept;

// Filling a block of many MiB otherwise costs a page fault each 4 KiB (a million identifiers'
// text and table: four thousand of them, a tenth of the time it takes to read them); only the
// whole large pages inside a block are taken as such, so that it takes no more memory.
template <class T>
struct TLargePageAllocator {
    using value_type = T;

    TLargePageAllocator() = default;
    template <class U>
    explicit TLargePageAllocator(const TLargePageAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        void* memory = ::operator new(bytes);
        AdviseLargePages(memory, bytes);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t /*count*/) noexcept { ::operator delete(memory); }

    template <class U>
    bool operator==(const TLargePageAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};
