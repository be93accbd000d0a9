// The interpreter's end: the package's calls into it stop there, and its waiting threads stay.
#include "InterpreterEnd.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <cxxabi.h>
#include <unistd.h>

namespace {

// Threads call into the interpreter, or take its lock again after a wait, only while it does not
// end: at its end (atexit) the calls under way are waited for, and none begins after.
std::shared_timed_mutex PythonCalls;
std::atomic<bool> PythonEnding{false};
// The thread that runs the atexit handlers and the interpreter's end, which goes on after them.
std::atomic<std::thread::id> EndingThread;

// How long the interpreter's end waits for a reading thread's call.
constexpr auto kEndPatience = std::chrono::seconds(1);

bool EndsForThisThread() noexcept {
    return PythonEnding && EndingThread.load() != std::this_thread::get_id();
}

// A thread the interpreter's end would end waits for the process's end instead.
[[noreturn]] void Stay() noexcept {
    while (true) ::pause();
}

}  // namespace

void EndPythonCalls() {
    EndingThread = std::this_thread::get_id();
    PythonEnding = true;
    PyThreadState* const state = PyEval_SaveThread();
    {
        std::unique_lock waited(PythonCalls, std::defer_lock);
        static_cast<void>(waited.try_lock_for(kEndPatience));
    }
    PyEval_RestoreThread(state);
}

TPythonCall::TPythonCall() : calling_(PythonCalls), allowed_(!EndsForThisThread()) {}

TUnlocked::~TUnlocked() {
    {
        const std::shared_lock calling(PythonCalls);
        if (!EndsForThisThread()) {
            // Holding the shared lock, so that the end cannot begin before the lock is taken.
            PyEval_RestoreThread(state_);
            return;
        }
    }
    Stay();
}

PyObject* CallAtTheEnd(PyObject* object, const char* method, PyObject* argument) {
    PyObject* const name = PyUnicode_InternFromString(method);
    if (name == nullptr) return nullptr;
    PyObject* result = nullptr;
    try {
        result = PyObject_CallMethodObjArgs(object, name, argument, nullptr);
    } catch (abi::__forced_unwind&) {
        // Neither the name nor anything of the package may be touched now: the thread has no
        // lock, and the interpreter is ending.
        Stay();
    }
    Py_DECREF(name);
    return result;
}
