// Work of the core run so that the interpreter's signal handlers run meanwhile: Ctrl-C stops it.
#pragma once

#include <functional>

// Runs `work` on a thread of its own, without the interpreter's lock, while the calling thread
// (which holds the lock) looks at the interpreter's signals every few milliseconds. When a
// handler raises (KeyboardInterrupt for Ctrl-C), the work is asked to stop as the command line's
// runs are at a signal: at its next read or write, removing the target it was writing. That
// exception is then raised; else what `work` threw is thrown here.
void RunInterruptibly(const std::function<void()>& work);
