// The signal mask that a stage's thread starts with.
#include "io/StageThreads.h"

#include <pthread.h>

TOtherSignalsBlocked::TOtherSignalsBlocked() noexcept {
    sigset_t others;
    sigfillset(&others);
    for (const int own :
         {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ}) {
        sigdelset(&others, own);
    }
    ::pthread_sigmask(SIG_BLOCK, &others, &previous_);
}

TOtherSignalsBlocked::~TOtherSignalsBlocked() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
