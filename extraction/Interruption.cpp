// The flag that a signal handler sets and the runs check.
#include "Interruption.h"

#include <atomic>

#include "Errors.h"

namespace {

std::atomic<int> RequestedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may store only so");

}  // namespace

void RequestInterruption(int signal) noexcept {
    RequestedSignal.store(signal, std::memory_order_relaxed);
}

int InterruptionSignal() noexcept { return RequestedSignal.load(std::memory_order_relaxed); }

void CheckInterruption() {
    if (const int signal = InterruptionSignal(); signal != 0) throw EInterrupted(signal);
}
