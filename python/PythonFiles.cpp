// Opening records()'s sources, and the readers of the ones that are no regular file.
#include "PythonFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "InterpreterEnd.h"
#include "PythonErrors.h"
#include "io/RunFileAccess.h"

namespace py = pybind11;

namespace {

bool IsRegular(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

// Whether a read of `descriptor` (a pipe, socket or terminal) would wait now.
bool WouldWait(int descriptor) noexcept {
    pollfd ready{descriptor, POLLIN, 0};
    int result = 0;
    do {
        result = ::poll(&ready, 1, 0);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

// Waits until a read of `descriptor` would not wait, unless the descriptor is non-blocking (a
// socket with a timeout, whose object waits as long as its timeout says). A file object over a
// pipe or a socket is read only then, so that a call into it does not wait for its peer: the
// interpreter's end waits a second for the calls under way.
void AwaitReadable(int descriptor) noexcept {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) != 0) return;
    pollfd ready{descriptor, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

// A source that is no regular file, read through the descriptor opened for it.
class TDescriptorReader final : public TSourceReader {
  public:
    explicit TDescriptorReader(TFileHandle file) : file_(std::move(file)) {}

    std::size_t ReadSome(char* buffer, std::size_t size) override {
        if (BeforeWait && WouldWait(file_.Descriptor())) BeforeWait();
        return file_.ReadSome(buffer, size);
    }

    TBeforeWait BeforeWait;

  private:
    TFileHandle file_;
};

// A binary file object read through its own methods, on the reading thread.
class TObjectReader final : public TSourceReader {
  public:
    // Needs the interpreter's lock.
    explicit TObjectReader(const py::object& file) : file_(file.inc_ref().ptr()) {
        for (const char* method : {"readinto1", "readinto", "read1", "read"}) {
            if (py::hasattr(file, method)) {
                method_ = method;
                break;
            }
        }
        into_ = std::strncmp(method_, "readinto", 8) == 0;
        // The descriptor a file object reads from, when it has one, tells whether it would wait.
        try {
            const int descriptor = file.attr("fileno")().cast<int>();
            if (!IsRegular(descriptor)) descriptor_ = descriptor;
        } catch (const py::error_already_set&) {
        } catch (const py::cast_error&) {
        }
        // Only Python's own files hold nothing their descriptor would not show: a Python-level
        // decompressor may hold decompressed bytes while its descriptor is silent.
        awaits_ = descriptor_ >= 0 && WaitsOnItsDescriptor(file);
    }
    ~TObjectReader() override {
        // A reading thread left behind at the interpreter's end must not touch it.
        const TPythonCall calling;
        if (!calling.Allowed()) return;
        const PyGILState_STATE state = PyGILState_Ensure();
        Py_DECREF(file_);
        PyGILState_Release(state);
    }
    TObjectReader(const TObjectReader&) = delete;
    TObjectReader& operator=(const TObjectReader&) = delete;

    std::size_t ReadSome(char* buffer, std::size_t size) override {
        if (descriptor_ >= 0) {
            if (BeforeWait && WouldWait(descriptor_)) BeforeWait();
            if (awaits_) AwaitReadable(descriptor_);
        }
        const TPythonCall calling;
        if (!calling.Allowed()) throw EStopped();
        const py::gil_scoped_acquire locked;
        try {
            return into_ ? ReadInto(buffer, size) : Read(buffer, size);
        } catch (py::error_already_set& error) {
            throw EPythonError(std::move(error));
        } catch (const py::builtin_exception& error) {
            error.set_error();
            throw EPythonError(py::error_already_set());
        }
    }

    TBeforeWait BeforeWait;

  private:
    std::size_t ReadInto(char* buffer, std::size_t size) {
        const auto view = py::reinterpret_steal<py::object>(
            PyMemoryView_FromMemory(buffer, static_cast<Py_ssize_t>(size), PyBUF_WRITE));
        if (!view) throw py::error_already_set();
        const auto count =
            py::reinterpret_steal<py::object>(CallAtTheEnd(file_, method_, view.ptr()));
        if (!count) throw py::error_already_set();
        // The object may not keep the buffer: its memory is the run's.
        view.attr("release")();
        return Count(count, size);
    }

    std::size_t Read(char* buffer, std::size_t size) {
        const auto asked = py::reinterpret_steal<py::object>(PyLong_FromSize_t(size));
        if (!asked) throw py::error_already_set();
        const auto data =
            py::reinterpret_steal<py::object>(CallAtTheEnd(file_, method_, asked.ptr()));
        if (!data) throw py::error_already_set();
        if (PyUnicode_Check(data.ptr())) {
            throw py::type_error(
                "the file object gives str, not bytes: open the file in binary mode ('rb')");
        }
        const py::buffer_info bytes = py::buffer(data).request();
        const auto length = static_cast<std::size_t>(bytes.size * bytes.itemsize);
        if (length > size) throw py::value_error("the file object's read() gave more than asked");
        std::memcpy(buffer, bytes.ptr, length);
        return length;
    }

    // A readinto() result: None from an object that would block has nothing yet.
    static std::size_t Count(const py::object& count, std::size_t size) {
        if (count.is_none()) {
            errno = EAGAIN;
            PyErr_SetFromErrno(PyExc_OSError);
            throw py::error_already_set();
        }
        const auto value = count.cast<Py_ssize_t>();
        if (value < 0 || static_cast<std::size_t>(value) > size) {
            throw py::value_error("the file object's readinto() gave a count out of range");
        }
        return static_cast<std::size_t>(value);
    }

    PyObject* file_;
    const char* method_ = "read";
    bool into_ = false;
    int descriptor_ = -1;
    bool awaits_ = false;  // whether the descriptor is waited for before the object is read
};

// Whether `file` is one of Python's own binary files over a descriptor, whose position is the
// descriptor's less what it holds in its buffer.
bool IsPlainFile(const py::handle& file) {
    const py::module_ io = py::module_::import("io");
    const py::handle type = py::type::handle_of(file);
    if (type.is(io.attr("FileIO"))) return true;
    if (!type.is(io.attr("BufferedReader")) && !type.is(io.attr("BufferedRandom"))) return false;
    return py::type::handle_of(file.attr("raw")).is(io.attr("FileIO"));
}

// A descriptor of its own for the regular file that `descriptor` reads, positioned at `start`;
// not open when the file cannot be opened again.
TFileHandle OpenAgain(int descriptor, std::int64_t start) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
    TFileHandle own(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY), frSource);
    if (own.IsOpen() && ::lseek(own.Descriptor(), start, SEEK_SET) != start) return {};
    return own;
}

// Opens a named source on the calling thread, without the interpreter's lock; a signal that
// interrupts the wait of a named pipe is Python's to raise.
TFileHandle OpenNamed(const std::string& path, const py::object& name) {
    while (true) {
        try {
            const TUnlocked unlocked;
            return OpenSource(TNamedFile{path});
        } catch (const EInOutError& error) {
            if (error.ErrorNumber() != EINTR) RaiseCoreError(name, py::none());
            RaiseSignalled();
        } catch (...) {
            RaiseCoreError(name, py::none());
        }
    }
}

TPythonSource StreamOf(std::shared_ptr<TDescriptorReader> reader) {
    TPythonSource source;
    source.BeforeWait = &reader->BeforeWait;
    source.File = TStreamSource{std::move(reader)};
    return source;
}

}  // namespace

bool WaitsOnItsDescriptor(const py::handle& file) {
    const py::module_ io = py::module_::import("io");
    // A socket's file is only made once the module socket is loaded.
    const py::object socket = py::module_::import("sys").attr("modules").attr("get")("socket");
    py::object socketIo = py::none();
    if (!socket.is_none()) socketIo = socket.attr("SocketIO");
    py::handle raw = file;
    const py::handle type = py::type::handle_of(file);
    if (type.is(io.attr("BufferedReader")) || type.is(io.attr("BufferedRandom"))) {
        raw = file.attr("raw");
    }
    const py::handle rawType = py::type::handle_of(raw);
    if (!rawType.is(io.attr("FileIO")) && !rawType.is(socketIo)) return false;
    const int descriptor = file.attr("fileno")().cast<int>();
    return !IsRegular(descriptor);
}

std::string PathOf(const py::handle& given) {
    PyObject* converted = nullptr;
    if (PyUnicode_FSConverter(given.ptr(), &converted) == 0) throw py::error_already_set();
    const auto bytes = py::reinterpret_steal<py::bytes>(converted);
    return {PyBytes_AS_STRING(bytes.ptr()),
            static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))};
}

TPythonSource OpenPythonSource(const py::handle& given, const char* function) {
    const py::module_ io = py::module_::import("io");
    if (py::isinstance(given, io.attr("TextIOBase"))) {
        throw py::type_error(std::string(function) +
                             "() reads bytes, not text: open the file in binary mode ('rb')");
    }
    if (!py::hasattr(given, "read")) {
        const std::string path = PathOf(given);
        const py::object name = py::module_::import("os").attr("fsdecode")(given);
        TFileHandle opened = OpenNamed(path, name);
        TPythonSource source;
        if (IsRegular(opened.Descriptor())) {
            // Read by name, as the command line reads it, with the stages a large file takes.
            opened = TFileHandle();
            source.File = TNamedFile{path};
        } else {
            source = StreamOf(std::make_shared<TDescriptorReader>(std::move(opened)));
        }
        source.Name = name;
        return source;
    }
    const auto file = py::reinterpret_borrow<py::object>(given);
    py::object name = py::getattr(given, "name", py::none());
    TPythonSource source;
    if (IsPlainFile(given)) {
        const int descriptor = given.attr("fileno")().cast<int>();
        if (IsRegular(descriptor)) {
            const auto start = given.attr("tell")().cast<std::int64_t>();
            if (TFileHandle own = OpenAgain(descriptor, start); own.IsOpen()) {
                source.File = TOpenDescriptor{own.Descriptor()};
                source.Held = std::move(own);
                source.Start = start;
            }
        }
    }
    if (source.Start < 0) {
        auto reader = std::make_shared<TObjectReader>(file);
        source.BeforeWait = &reader->BeforeWait;
        source.File = TStreamSource{std::move(reader)};
    }
    source.Name = std::move(name);
    source.Object = file;
    return source;
}
