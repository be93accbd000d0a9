// Process-wide settings that the runs rely on.
#include "ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Opens /dev/null on every standard descriptor that is closed. The lowest free number is the one
// open() returns, so going up from 0 fills exactly the gaps. Input reads as empty; output and
// error are opened for reading only, so that writing to them still fails as writing to a closed
// descriptor does: a chain sent to a closed standard output is a failed write, never a success
// that went nowhere.
void OpenClosedStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (opened != descriptor) std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

void InitializeProcess() {
    OpenClosedStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
