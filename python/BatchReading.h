// The Python side of a source read by a BatchStream: an iterator whose next() waits for the
// reading thread without the interpreter's lock, one call at a time, with Ctrl-C honoured, that
// raises in a child of fork() and leaves a file object where the reading ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <pybind11/pybind11.h>

#include "BatchStream.h"
#include "InterpreterEnd.h"
#include "PythonErrors.h"
#include "PythonFiles.h"
#include "run/ExtractionRun.h"

#include <Python.h>

// How long a wait goes between looks at the signals that Python has to handle: Ctrl-C is raised
// well within a tenth of a second.
inline constexpr std::chrono::milliseconds kPatience{20};

// How many fork()s the process has been made by; a reading knows the count of the process that
// made it. Counted rather than asked of getpid(), which costs a system call an item.
unsigned ForkCount() noexcept;

// Raises a RuntimeWarning; throws pybind11::error_already_set when the warning is an error.
void RaiseWarning(const std::string& message);

// Takes `busy`, letting the interpreter's lock go while another call holds it; raises what a
// signal handler raised meanwhile.
std::unique_lock<std::timed_mutex> TakeBusy(std::timed_mutex& busy);

// What an iterator object of the package holds: its reading.
class TPythonIteration {
  public:
    virtual ~TPythonIteration() = default;
    // The next item, a new reference, or nullptr at the end (a Python error set or not).
    virtual PyObject* Next() = 0;
    // Stops the reading; the iterator ends. A next() waiting in another thread ends too.
    virtual void Close() = 0;
};

// An iterator type of the package, named `name` ("ravelind.RecordIterator"), made once by the
// module's initialisation; nullptr with a Python error set when it cannot be made.
PyTypeObject* MakeIteratorType(const char* name, const char* doc);
// A new iterator of `type` over `iteration`. Throws pybind11::error_already_set.
pybind11::object NewIterator(PyTypeObject* type, std::unique_ptr<TPythonIteration> iteration);

// The reading of one source behind an iterator, by a stream (TRecordStream, a TBatchStream)
// that the derived reading makes and asks for its items.
template <typename TStream>
class TBatchReading : public TPythonIteration {
  public:
    ~TBatchReading() override {
        // In a child of fork() the reading thread is the parent's: the stream stays untouched.
        if (ForkCount() != owner_) {
            static_cast<void>(stream_.release());
            return;
        }
        End();
    }
    TBatchReading(const TBatchReading&) = delete;
    TBatchReading& operator=(const TBatchReading&) = delete;

    void Close() final {
        closing_ = true;
        const std::unique_lock busy = TakeBusy(busy_);
        End();
    }

  protected:
    // `function` names the package's function in messages ("records").
    TBatchReading(const pybind11::handle& source, const char* function)
        : source_(OpenPythonSource(source, function)), function_(function), owner_(ForkCount()) {}

    // The next item: `atHand()` takes one from the batch at hand, with the interpreter's lock;
    // `await(patience)` waits for one without it (TBatchNext); `yield()` makes the Python object
    // of the item taken, or nullptr to pass it over; `atEnd(summary)` tells what the run found.
    template <typename TAtHand, typename TAwait, typename TYield, typename TAtEnd>
    PyObject* NextOf(TAtHand&& atHand, TAwait&& await, TYield&& yield, TAtEnd&& atEnd) {
        if (ForkCount() != owner_) {
            Raise("Error", ErrorClass("Error")(
                               "the " + std::string(function_) +
                               " of this iterator are read in the process that made it: call " +
                               function_ + "() again after fork()"));
        }
        const std::unique_lock busy = TakeBusy(busy_);
        while (stream_) {
            TBatchNext next = bnWaiting;
            try {
                // An item of the batch at hand needs no wait; the interpreter's lock is let go
                // only for one.
                if (atHand()) {
                    next = bnItem;
                } else {
                    const TUnlocked unlocked;
                    next = await(kPatience);
                }
            } catch (...) {
                End();
                RaiseCoreError(source_.Name, pybind11::none());
            }
            if (next == bnWaiting) {
                if (closing_) break;
                Checked([] { RaiseSignalled(); });
                continue;
            }
            if (next == bnEnd) {
                const TRunSummary summary = stream_->Summary();
                End();
                atEnd(summary);
                break;
            }
            if (PyObject* item = yield()) return item;
        }
        return nullptr;
    }

    // Ends the reading, after `action` failed with a Python error (Ctrl-C among them): the run
    // is stopped, and its memory let go while the error is raised.
    template <typename TAction>
    decltype(auto) Checked(TAction&& action) {
        try {
            return action();
        } catch (...) {
            End(ehAside);
            throw;
        }
    }

    TPythonSource source_;
    std::unique_ptr<TStream> stream_;

  private:
    // How the reading's memory goes at its end: at once, or on a thread of its own. A long
    // chain's memory is the chain (its pages not yet copied, a gigabyte's in a tenth of a
    // second), which an error raised in the middle of it, or Ctrl-C, should not wait for.
    enum TEndHow { ehHere, ehAside };

    // The reading ends: its thread is told to stop, and a file object read through a descriptor
    // of its own is left where the reading ended.
    void End(TEndHow how = ehHere) noexcept {
        if (!stream_) return;
        const std::uint64_t read = stream_->BytesRead();
        if (how == ehAside) {
            try {
                std::thread([stream = std::move(stream_)] {}).detach();
            } catch (const std::system_error&) {
                // No thread to be had: here, then.
            }
        }
        stream_.reset();
        if (source_.Start < 0) return;
        if (PyObject* done = PyObject_CallMethod(
                source_.Object.ptr(), "seek", "L",
                static_cast<long long>(source_.Start) + static_cast<long long>(read))) {
            Py_DECREF(done);
        } else {
            // A file object closed meanwhile has no position to keep.
            PyErr_Clear();
        }
    }

    const char* function_;
    unsigned owner_;
    std::timed_mutex busy_;
    bool closing_ = false;  // set and read with the interpreter's lock
};
