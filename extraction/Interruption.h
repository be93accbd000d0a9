// The request to stop every run of the process, as a front end's signal handlers make it.
#pragma once

// Asks every run to stop: each one checks before every read and write of its files (and again
// when a signal interrupted one) and before each block it takes from its source, and then throws
// EInterrupted. `signal` is what the request
// is told by (nonzero): the signal that made it. Safe in a signal handler: it only stores to a
// lock-free atomic.
void RequestInterruption(int signal) noexcept;

// The signal of the request; 0 while none came.
int InterruptionSignal() noexcept;

// Throws EInterrupted when a request came.
void CheckInterruption();
