// The request to stop every run of the process, as a front end's signal handlers make it.
#pragma once

// Asks every run to stop: each one checks before it reads its next block and when a read or
// write of its files was interrupted, and then throws EInterrupted. `signal` is what the request
// is told by (nonzero): the signal that made it. Safe in a signal handler: it only stores to a
// lock-free atomic.
void RequestInterruption(int signal) noexcept;

// The signal of the request; 0 while none came.
int InterruptionSignal() noexcept;

// Throws EInterrupted when a request came.
void CheckInterruption();
