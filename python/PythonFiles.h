// Sources as Python names them: paths, and binary file objects read from where Python stands.
#pragma once

#include <cstdint>
#include <string>

#include <pybind11/pybind11.h>

#include "RecordStream.h"
#include "io/FileHandle.h"
#include "io/RunFile.h"

// A path given as str, bytes or os.PathLike, in the bytes the system takes (os.fsencode: a str
// with surrogate escapes comes back as the bytes it stands for). Raises TypeError for anything
// else and ValueError for a path that holds a NUL byte, as open() does.
std::string PathOf(const pybind11::handle& given);

// A source of records() as the run reads it.
struct TPythonSource {
    TRunFile File;
    // The descriptor that File names, kept open for the run.
    TFileHandle Held;
    // For FileError.filename: the path, or the file object's name; None when it has none.
    pybind11::object Name;
    // The file object, kept for as long as the iterator lives; None for a path.
    pybind11::object Object;
    // Where a file object read through a descriptor of its own stood (tell()); -1 for any other
    // source. Its position is set to where the reading ended.
    std::int64_t Start = -1;
    // What the source's reader calls before it would wait for data, when the run reads through
    // one of the package's readers; else nullptr.
    TBeforeWait* BeforeWait = nullptr;
};

// Whether `file` is one of Python's own binary files (io.FileIO, socket.SocketIO, a buffered
// reader over one) over a pipe, socket or terminal: a read of it through Python that waits
// cannot be ended by a stop request, a read of its descriptor can.
bool WaitsOnItsDescriptor(const pybind11::handle& file);

// Opens `given` for records() or another `function` of the package, raising at once what
// opening it raises (FileError when a path cannot be opened, TypeError for a text file object
// or something that is no source at all):
// a path is opened by name; a binary file object over a regular file is read through a
// descriptor of its own from where the object stands; any other binary file object (gzip.open,
// io.BytesIO, a socket's file) through its readinto() or read() on the reading thread, taking
// the interpreter's lock once a block. A pipe, socket or terminal, by path or by descriptor,
// tells the stream before it would wait for data.
TPythonSource OpenPythonSource(const pybind11::handle& given, const char* function = "records");
