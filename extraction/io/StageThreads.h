// The threads of a run's stages, started so that the signals meant for the run stay with the
// thread that called it.
#pragma once

#include <csignal>
#include <thread>
#include <utility>

#include "Interruption.h"

// Blocks, while it lives, every signal the calling thread does not raise by itself, so that a
// thread started meanwhile inherits that mask.
class TOtherSignalsBlocked {
  public:
    TOtherSignalsBlocked() noexcept;
    ~TOtherSignalsBlocked();
    TOtherSignalsBlocked(const TOtherSignalsBlocked&) = delete;
    TOtherSignalsBlocked& operator=(const TOtherSignalsBlocked&) = delete;

  private:
    sigset_t previous_{};
};

// Starts `body` on a thread of its own. An interrupt, a termination or a hang-up goes to the
// run's own thread, whose waits and reads see it as they did before there were stages; what a
// thread's own write raises (SIGPIPE, SIGXFSZ) and the faults of its own code stay its own, so
// that they act as they would on the run's thread. Throws std::system_error when the system has
// no thread to give.
// The thread stops at the stop request of the thread that starts it (TStopScope).
template <typename TBody>
std::thread StartStageThread(TBody&& body) {
    const TOtherSignalsBlocked blocked;
    return std::thread([request = ScopedStopRequest(), body = std::forward<TBody>(body)]() mutable {
        const TStopScope scope(request);
        body();
    });
}
