// Process-wide settings that the runs rely on.
#include "ProcessStart.h"

#include <csignal>

void InitializeProcess() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
