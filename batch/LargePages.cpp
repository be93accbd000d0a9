// The advice for large pages.
#include "LargePages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

void AdviseLargePages(void* memory, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    // Smaller blocks hold no large page of their own.
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (bytes < kLargePage) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto first = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(memory) % page);
    // The whole pages of the block.
    const std::size_t before = first == 0 ? 0 : page - first;
    if (bytes < before + page) return;
    const std::size_t length = (bytes - before) / page * page;
    // Only advice: memory the kernel cannot back so is used as it is.
    ::madvise(static_cast<char*>(memory) + before, length, MADV_HUGEPAGE);
#else
    static_cast<void>(memory);
    static_cast<void>(bytes);
#endif
}
