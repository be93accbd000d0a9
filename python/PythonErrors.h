// The package's exceptions for the core's errors, and Python's own errors carried across the
// reading thread.
#pragma once

#include <exception>
#include <utility>

#include <pybind11/pybind11.h>

// The package's exception class `name`, defined in Python (ravelind/__init__.py), where an error
// can be a ValueError or an OSError as well.
pybind11::object ErrorClass(const char* name);

// Raises `instance` of the package's exception class `name`.
[[noreturn]] void Raise(const char* name, const pybind11::object& instance);

// A Python exception raised on the reading thread (by a file object's read()), carried through
// the core to the call that waits for the record.
class EPythonError : public std::exception {
  public:
    explicit EPythonError(pybind11::error_already_set error) : error_(std::move(error)) {}
    const char* what() const noexcept override { return "a Python exception"; }
    // Raises it again where the interpreter's lock is held.
    [[noreturn]] void Restore() {
        error_.restore();
        throw pybind11::error_already_set();
    }

  private:
    pybind11::error_already_set error_;
};

// Raises the Python error for the core's error that is being handled, in the command line's
// words, naming the source or the target as the error's role says. A FileError is also the
// OSError subclass that its errno stands for, with Python's own message. Anything else goes on
// as it is.
[[noreturn]] void RaiseCoreError(const pybind11::object& sourceName,
                                 const pybind11::object& targetName);

// Raises a Python exception that a signal handler raised, if one did (KeyboardInterrupt for
// Ctrl-C). Needs the interpreter's lock.
void RaiseSignalled();
