// The work on a thread of its own, the signals on the interpreter's.
#include "Interruptible.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <pybind11/pybind11.h>

#include "InterpreterEnd.h"
#include "Interruption.h"
#include "io/StageThreads.h"

namespace py = pybind11;

namespace {

// Ctrl-C is raised well within a tenth of a second.
constexpr auto kPatience = std::chrono::milliseconds(20);

}  // namespace

void RunInterruptibly(const std::function<void()>& work) {
    TStopRequest stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker;
    {
        const TStopScope scope(&stop);
        // Started as a stage is, with the signals left to the interpreter's threads.
        worker = StartStageThread([&] {
            if (const int signal = WakingSignal(); signal != 0) {
                sigset_t waking;
                sigemptyset(&waking);
                sigaddset(&waking, signal);
                ::pthread_sigmask(SIG_UNBLOCK, &waking, nullptr);
            }
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            done = true;
            ended.notify_all();
        });
    }
    bool raised = false;
    while (true) {
        {
            const TUnlocked unlocked;
            std::unique_lock lock(mutex);
            if (ended.wait_for(lock, kPatience, [&] { return done; })) break;
        }
        if (raised) {
            // Woken again and again: the signal may come just before the work's next wait.
            if (const int signal = WakingSignal(); signal != 0) {
                ::pthread_kill(worker.native_handle(), signal);
            }
        } else if (PyErr_CheckSignals() != 0) {
            raised = true;
            stop.Request(SIGINT);
        }
    }
    worker.join();
    if (raised) throw py::error_already_set();
    if (failure) std::rethrow_exception(failure);
}
