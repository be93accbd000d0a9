// The flag that a signal handler sets and the runs check, and a thread's own request.
#include "Interruption.h"

#include <csignal>

#include "Errors.h"

namespace {

// Holds the process's stop request, while each thread points at its own through nested scopes;
// CheckInterruption turns either into EInterrupted. Relaxed order is enough, since the number is
// all that passes between threads.
std::atomic<int> RequestedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may store only so");

thread_local const TStopRequest* ThreadRequest = nullptr;

}  // namespace

void RequestInterruption(int signal) noexcept {
    RequestedSignal.store(signal, std::memory_order_relaxed);
}

int InterruptionSignal() noexcept { return RequestedSignal.load(std::memory_order_relaxed); }

int WakingSignal() noexcept {
    // Worked out once and kept: a second look would find the handler installed here instead of
    // SIG_DFL and answer 0.
    static const int signal = [] {
        const int chosen = SIGRTMIN + 3;
        struct sigaction current {};
        if (::sigaction(chosen, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return 0;
        struct sigaction wake {};
        wake.sa_handler = [](int /*signal*/) {};
        sigemptyset(&wake.sa_mask);
        // Without SA_RESTART: the waiting call returns EINTR.
        return ::sigaction(chosen, &wake, nullptr) == 0 ? chosen : 0;
    }();
    return signal;
}

TStopScope::TStopScope(const TStopRequest* request) noexcept : previous_(ThreadRequest) {
    ThreadRequest = request;
}

// Scopes nest, so they must end in reverse order on the thread that began them.
TStopScope::~TStopScope() { ThreadRequest = previous_; }

const TStopRequest* ScopedStopRequest() noexcept { return ThreadRequest; }

void CheckInterruption() {
    // When both requests are set, the process's signal is the one thrown.
    if (const int signal = InterruptionSignal(); signal != 0) throw EInterrupted(signal);
    if (ThreadRequest != nullptr) {
        if (const int signal = ThreadRequest->Signal(); signal != 0) throw EInterrupted(signal);
    }
}
