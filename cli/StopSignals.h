// The signals by which a user or the system stops the command line: SIGINT, SIGTERM and SIGHUP.
#pragma once

// Makes each of the three, unless the program was started with it ignored (nohup, a background
// job of a shell without job control), ask the runs to stop (RequestInterruption) instead of
// ending the program at once, so that the run removes the target it was writing. The handler
// only sets the request, and is installed without SA_RESTART, so that a read or write waiting
// on a pipe returns and sees it.
void CatchStopSignals();

// Ends the program by `signal` with its default action, as the shell must see it (128 + the
// signal's number).
[[noreturn]] void EndBySignal(int signal);
