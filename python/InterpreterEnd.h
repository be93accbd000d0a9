// The interpreter's end as the package's threads meet it: reading threads that call into Python,
// and Python threads that wait without the interpreter's lock inside the package.
#pragma once

#include <shared_mutex>

#include <Python.h>

// Called as the interpreter ends (atexit): the package's own threads call into it no more, and
// the calls under way are waited for a while. Needs the interpreter's lock.
void EndPythonCalls();

// A call into the interpreter from a thread of the package's own (a reading thread), which must
// take the interpreter's lock only while Allowed(): as long as it lives, the interpreter's end
// waits for it (up to a second). The interpreter ends a thread that takes its lock once it has
// begun to end, in the middle of whatever that thread was doing.
class TPythonCall {
  public:
    TPythonCall();
    bool Allowed() const noexcept { return allowed_; }

  private:
    std::shared_lock<std::shared_timed_mutex> calling_;
    bool allowed_;
};

// Calls `method` of `object` with `argument` from a thread of the package's own, in a
// TPythonCall, with the interpreter's lock; a new reference, or nullptr with Python's error set.
// A call that waits inside the interpreter (a socket's read with a timeout, an object's own
// read() that waits) may come back while the interpreter ends, a second after the end began to
// wait for it: the interpreter then ends the thread, unwinding it from where it takes the lock
// again; the thread stays there instead, before the unwinding reaches a frame of the package.
PyObject* CallAtTheEnd(PyObject* object, const char* method, PyObject* argument);

// The interpreter's lock let go while a Python thread waits in the package (for a record, a
// batch, a named pipe), and taken again when it goes. A thread that would take it after the
// interpreter has begun to end (a daemon thread left waiting) waits for ever instead, as the
// process's end finds it: the interpreter would end it by unwinding the package's frames, which
// a destructor or a thread still to be joined among them turns into std::terminate.
class TUnlocked {
  public:
    TUnlocked() noexcept : state_(PyEval_SaveThread()) {}
    ~TUnlocked();
    TUnlocked(const TUnlocked&) = delete;
    TUnlocked& operator=(const TUnlocked&) = delete;

  private:
    PyThreadState* state_;
};
