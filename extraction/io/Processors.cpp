// The processors of the process's affinity mask, or the machine's where it has none.
#include "io/Processors.h"

#include <algorithm>
#include <thread>

#include <sched.h>

unsigned AvailableProcessors() noexcept {
    unsigned processors = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        processors = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::max(processors, 1u);
}
