// The flag that a signal handler sets and the runs check, and a thread's own request.
#include "Interruption.h"

#include "Errors.h"

namespace {

std::atomic<int> RequestedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may store only so");

thread_local const TStopRequest* ThreadRequest = nullptr;

}  // namespace

void RequestInterruption(int signal) noexcept {
    RequestedSignal.store(signal, std::memory_order_relaxed);
}

int InterruptionSignal() noexcept { return RequestedSignal.load(std::memory_order_relaxed); }

TStopScope::TStopScope(const TStopRequest* request) noexcept : previous_(ThreadRequest) {
    ThreadRequest = request;
}

TStopScope::~TStopScope() { ThreadRequest = previous_; }

const TStopRequest* ScopedStopRequest() noexcept { return ThreadRequest; }

void CheckInterruption() {
    if (const int signal = InterruptionSignal(); signal != 0) throw EInterrupted(signal);
    if (ThreadRequest != nullptr) {
        if (const int signal = ThreadRequest->Signal(); signal != 0) throw EInterrupted(signal);
    }
}
