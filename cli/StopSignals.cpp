// Stopping the command line by a signal as gzip, xz and zstd are stopped.
#include "StopSignals.h"

#include <csignal>
#include <cstdlib>

#include "Interruption.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void AskToStop(int signal) { RequestInterruption(signal); }

}  // namespace

void CatchStopSignals() {
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction stop {};
        stop.sa_handler = AskToStop;
        sigemptyset(&stop.sa_mask);
        stop.sa_flags = 0;
        ::sigaction(signal, &stop, nullptr);
    }
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // Not reached for the stop signals, whose default action ends the process.
    std::_Exit(128 + signal);
}
