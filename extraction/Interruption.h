// The request to stop every run of the process, as a front end's signal handlers make it, and
// the request to stop the runs of one caller.
#pragma once

#include <atomic>

// Asks every run to stop: each one checks before every read and write of its files (and again
// when a signal interrupted one) and before each block it takes from its source, and then throws
// EInterrupted. `signal` is what the request
// is told by (nonzero): the signal that made it. Safe in a signal handler: it only stores to a
// lock-free atomic.
void RequestInterruption(int signal) noexcept;

// The signal of the request; 0 while none came.
int InterruptionSignal() noexcept;

// The signal that wakes a thread of a caller's runs from a read or write that waits (a silent
// pipe), so that it looks at its stop request: a real-time signal given a handler that does
// nothing, taken only where nobody else has a handler for it; 0 where it cannot be had. A front
// end whose own signals make the process's request needs none: that signal wakes the threads.
int WakingSignal() noexcept;

// A request to stop only the runs of one caller, such as a call of the Python package whose
// interpreter has a signal to raise, made from another thread; looked at wherever the process's
// request is, by the runs of a thread that a TStopScope gives it to.
class TStopRequest {
  public:
    void Request(int signal) noexcept { signal_.store(signal, std::memory_order_relaxed); }
    int Signal() const noexcept { return signal_.load(std::memory_order_relaxed); }

  private:
    std::atomic<int> signal_{0};
};

// While it lives, the runs on the calling thread stop at `request` too, and so do the threads of
// their stages (which take the request of the thread that starts them).
class TStopScope {
  public:
    explicit TStopScope(const TStopRequest* request) noexcept;
    ~TStopScope();
    TStopScope(const TStopScope&) = delete;
    TStopScope& operator=(const TStopScope&) = delete;

  private:
    const TStopRequest* previous_;
};

// The request that the calling thread's scope gives, or nullptr.
const TStopRequest* ScopedStopRequest() noexcept;

// Throws EInterrupted when a request came, the process's or the calling thread's.
void CheckInterruption();
