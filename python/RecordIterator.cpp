// The iterator of records(): the records of its reading thread, one at a time, as Records.
#include "RecordIterator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>

#include "InterpreterEnd.h"
#include "PythonErrors.h"
#include "PythonFiles.h"
#include "Record.h"
#include "RecordStream.h"
#include "io/Inflaters.h"
#include "vectors/UpperCase.h"

namespace py = pybind11;

namespace {

using namespace std::chrono_literals;

// How long a wait goes between looks at the signals that Python has to handle: Ctrl-C is raised
// well within a tenth of a second.
constexpr auto kPatience = 20ms;
// A long chain is copied in parts of this size, without the interpreter's lock, its memory in
// the batch given back behind the copy and the signals looked at in between.
constexpr std::size_t kCopyPart = std::size_t{8} << 20;

PyTypeObject* RecordType = nullptr;

// How many fork()s the process has been made by; an iterator knows the count of the process
// that made it. Counted rather than asked of getpid(), which costs a system call a record.
std::atomic<unsigned> Forks{0};

void CountFork() noexcept { Forks.fetch_add(1, std::memory_order_relaxed); }

const char* LayoutName(TRecordLayout layout) {
    switch (layout) {
        case rlEmbl:
            return "embl";
        case rlUniProt:
            return "uniprot";
        case rlGenBank:
            break;
    }
    return "genbank";
}

// The sequence version of a record: what follows the accession and a full stop in its
// identifier (GenBank's and ENA's ACCESSION.VERSION), or UniProtKB's SV field, which its
// definition line ends with.
std::string_view VersionOf(const TRecordFields& fields) {
    const std::string_view id = fields.Id;
    const std::string_view accession = fields.Accession;
    if (fields.Layout == rlUniProt) {
        const std::string_view definition = fields.Definition;
        const std::size_t field = definition.rfind("SV=");
        if (field != std::string_view::npos && (field == 0 || definition[field - 1] == ' ')) {
            return definition.substr(field + 3);
        }
        return {};
    }
    if (!accession.empty() && id.size() > accession.size() + 1 && id.starts_with(accession) &&
        id[accession.size()] == '.') {
        return id.substr(accession.size() + 1);
    }
    return {};
}

void RaiseWarning(const std::string& message) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

std::string NameOfRecord(const TRecordFields& fields) {
    return fields.Id.empty() ? std::to_string(fields.Number) : std::string(fields.Id);
}

// The reading of one source, behind the iterator.
class TRecordReading {
  public:
    TRecordReading(const py::handle& source, TRunSettings settings, bool keepCase,
                   TTextDecoding decoding)
        : source_(OpenPythonSource(source)),
          keepCase_(keepCase),
          utf8Strict_(IsUtf8(decoding.Encoding) && decoding.Errors == "strict"),
          decoding_(std::move(decoding)),
          owner_(Forks.load(std::memory_order_relaxed)) {
        // Looked up now, so that an unknown encoding is refused by the call.
        py::module_::import("codecs").attr("lookup")(decoding_.Encoding);
        py::module_::import("codecs").attr("lookup_error")(decoding_.Errors);
        for (const TRecordLayout layout : {rlGenBank, rlEmbl, rlUniProt}) {
            layouts_[layout] =
                py::reinterpret_steal<py::object>(PyUnicode_InternFromString(LayoutName(layout)));
        }
        settings.AllRecords = true;
        settings.Decompressor = MakeInflater;
        stream_ = std::make_unique<TRecordStream>(source_.File, std::move(settings),
                                                  std::move(source_.Held), source_.BeforeWait);
    }

    ~TRecordReading() {
        // In a child of fork() the reading thread is the parent's: the stream stays untouched.
        if (Forks.load(std::memory_order_relaxed) != owner_) {
            static_cast<void>(stream_.release());
            return;
        }
        End();
    }
    TRecordReading(const TRecordReading&) = delete;
    TRecordReading& operator=(const TRecordReading&) = delete;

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

    // The next record, or nullptr at the end.
    PyObject* Next() {
        if (Forks.load(std::memory_order_relaxed) != owner_) {
            Raise("Error", ErrorClass("Error")("the records of this iterator are read in the "
                                               "process that made it: call records() again "
                                               "after fork()"));
        }
        const std::unique_lock busy = Busy();
        while (stream_) {
            const TRecordFields* fields = nullptr;
            std::string_view chain;
            TRecordStream::TNext next = TRecordStream::nsWaiting;
            try {
                // A record of the batch at hand needs no wait; the interpreter's lock is let go
                // only for one.
                if (!stream_->NextAtHand(fields, chain)) {
                    const TUnlocked unlocked;
                    next = stream_->Next(kPatience, fields, chain);
                } else {
                    next = TRecordStream::nsRecord;
                }
            } catch (...) {
                End();
                RaiseCoreError(source_.Name, py::none());
            }
            if (next == TRecordStream::nsWaiting) {
                if (closing_) break;
                Checked([] { RaiseSignalled(); });
                continue;
            }
            if (next == TRecordStream::nsEnd) {
                const TRunSummary summary = stream_->Summary();
                End();
                Warn(summary);
                break;
            }
            // A record cut short is told of and passed over; the next one is read as usual.
            if (fields->Cut) {
                RaiseWarning("record " + NameOfRecord(*fields) +
                             " skipped: the next record begins inside its sequence section");
                continue;
            }
            return Checked([&] { return MakeRecord(*fields, chain); });
        }
        return nullptr;
    }

    // Stops the reading; the iterator ends. A next() waiting in another thread ends too.
    void Close() {
        closing_ = true;
        const std::unique_lock busy = Busy();
        End();
    }

  private:
    static bool IsUtf8(const std::string& encoding) {
        std::string name;
        for (const char letter : encoding) {
            if (letter != '-' && letter != '_') name += static_cast<char>(std::tolower(letter));
        }
        return name == "utf8";
    }

    // The iterator's lock, taken by one next() at a time; the interpreter's lock is let go while
    // another call holds it.
    std::unique_lock<std::timed_mutex> Busy() {
        std::unique_lock busy(busy_, std::try_to_lock);
        while (!busy.owns_lock()) {
            {
                const TUnlocked unlocked;
                busy.try_lock_for(kPatience);
            }
            if (!busy.owns_lock()) RaiseSignalled();
        }
        return busy;
    }

    // How the reading's memory goes at its end: at once, or on a thread of its own. A long chain's
    // memory is the chain (its pages not yet copied, a gigabyte's in a tenth of a second), which
    // an error raised in the middle of it, or Ctrl-C, should not wait for.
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

    // Records passed over are told once a source, as the command line tells them: ORIGIN lines
    // that are no start marker of the method, and records without a sequence section.
    static void Warn(const TRunSummary& summary) {
        if (summary.Records > 0 && summary.PassedOverOrigins > 0) {
            const bool one = summary.PassedOverOrigins == 1;
            RaiseWarning(std::to_string(summary.PassedOverOrigins) +
                         (one ? " ORIGIN line" : " ORIGIN lines") +
                         " passed over (no start marker for this method; method='auto' reads " +
                         (one ? "it)" : "them)"));
        }
        if (summary.RecordsWithoutSection > 0) {
            RaiseWarning(std::to_string(summary.RecordsWithoutSection) +
                         (summary.RecordsWithoutSection == 1 ? " record" : " records") +
                         " without a sequence section skipped");
        }
    }

    // A header text in the iterator's encoding; an undecodable one is raised naming its record.
    PyObject* Text(std::string_view text, const TRecordFields& fields, const char* field) {
        PyObject* decoded =
            utf8Strict_
                ? PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr)
                : PyUnicode_Decode(text.data(), static_cast<Py_ssize_t>(text.size()),
                                   decoding_.Encoding.c_str(), decoding_.Errors.c_str());
        if (decoded == nullptr) RaiseUndecodable(text, fields, field);
        return decoded;
    }

    [[noreturn]] void RaiseUndecodable(std::string_view text, const TRecordFields& fields,
                                       const char* field) {
        if (PyErr_ExceptionMatches(PyExc_UnicodeDecodeError) == 0) throw py::error_already_set();
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        Py_ssize_t start = 0;
        Py_ssize_t end = 0;
        PyUnicodeDecodeError_GetStart(value, &start);
        PyUnicodeDecodeError_GetEnd(value, &end);
        const std::string reason = py::str(py::handle(value).attr("reason")).cast<std::string>() +
                                   " (the " + field + " of record " + NameOfRecord(fields) +
                                   "; records(encoding=..., errors=...) reads it)";
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        PyObject* error = PyUnicodeDecodeError_Create(decoding_.Encoding.c_str(), text.data(),
                                                      static_cast<Py_ssize_t>(text.size()), start,
                                                      end, reason.c_str());
        if (error != nullptr) {
            PyErr_SetObject(PyExc_UnicodeDecodeError, error);
            Py_DECREF(error);
        }
        throw py::error_already_set();
    }

    py::object Chain(std::string_view chain) {
        PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(chain.size()));
        if (bytes == nullptr) throw py::error_already_set();
        auto chainObject = py::reinterpret_steal<py::object>(bytes);
        char* into = PyBytes_AS_STRING(bytes);
        // A long chain is copied in parts without the interpreter's lock, the signals looked at
        // after each.
        while (!chain.empty()) {
            const std::string_view part = chain.substr(0, kCopyPart);
            {
                std::optional<TUnlocked> unlocked;
                if (chain.size() > kCopyPart) unlocked.emplace();
                if (keepCase_) {
                    std::memcpy(into, part.data(), part.size());
                } else {
                    RaiseLetters(part, into);
                }
                if (chain.size() > kCopyPart) stream_->Forget(part);
            }
            into += part.size();
            chain.remove_prefix(part.size());
            if (!chain.empty()) RaiseSignalled();
        }
        return chainObject;
    }

    PyObject* MakeRecord(const TRecordFields& fields, std::string_view chain) {
        const auto text = [&](std::string_view value, const char* field) {
            return py::reinterpret_steal<py::object>(Text(value, fields, field));
        };
        py::object id = text(fields.Id, "identifier");
        py::object accession = text(fields.Accession, "accession");
        py::object version = text(VersionOf(fields), "version");
        py::object name = text(fields.EntryName, "entry name");
        py::object definition = text(fields.Definition, "definition");
        py::object database = text(fields.Database, "database");
        py::object letters = Chain(chain);
        const TRecordValues values{
            id.release().ptr(),         accession.release().ptr(),
            version.release().ptr(),    name.release().ptr(),
            definition.release().ptr(), layouts_[fields.Layout].inc_ref().ptr(),
            database.release().ptr(),   letters.release().ptr()};
        PyObject* record = NewRecord(RecordType, values);
        if (record == nullptr) throw py::error_already_set();
        return record;
    }

    TPythonSource source_;
    bool keepCase_;
    bool utf8Strict_;
    TTextDecoding decoding_;
    unsigned owner_;
    std::array<py::object, 3> layouts_;
    std::timed_mutex busy_;
    bool closing_ = false;  // set and read with the interpreter's lock
    std::unique_ptr<TRecordStream> stream_;
};

struct TIteratorObject {
    PyObject_HEAD TRecordReading* Reading;
};

TRecordReading& ReadingOf(PyObject* self) {
    return *reinterpret_cast<TIteratorObject*>(self)->Reading;
}

// Runs `call`, turning a C++ exception into the Python error it stands for.
template <typename TCall>
PyObject* Guarded(TCall&& call) {
    try {
        return call();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

PyObject* IteratorNext(PyObject* self) {
    return Guarded([self] { return ReadingOf(self).Next(); });
}

PyObject* IteratorClose(PyObject* self, PyObject* /*unused*/) {
    return Guarded([self] {
        ReadingOf(self).Close();
        Py_RETURN_NONE;
    });
}

PyObject* IteratorEnter(PyObject* self, PyObject* /*unused*/) {
    Py_INCREF(self);
    return self;
}

PyObject* IteratorExit(PyObject* self, PyObject* /*arguments*/) {
    return IteratorClose(self, nullptr);
}

void IteratorDealloc(PyObject* self) {
    delete reinterpret_cast<TIteratorObject*>(self)->Reading;
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyMethodDef IteratorMethods[] = {
    {"close", IteratorClose, METH_NOARGS,
     "close($self, /)\n--\n\nStops the reading; the iterator yields nothing more. A file object "
     "given as the source stays open."},
    {"__enter__", IteratorEnter, METH_NOARGS, "Returns the iterator itself."},
    {"__exit__", IteratorExit, METH_VARARGS, "Closes the iterator."},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot IteratorSlots[] = {
    {Py_tp_doc,
     const_cast<char*>("The records of one source, in order, read on a thread of their own. "
                       "One iterator may be shared by threads (each record is yielded once); "
                       "in a child of os.fork() it raises ravelind.Error. A context manager: "
                       "leaving the block closes it.")},
    {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
    {Py_tp_iternext, reinterpret_cast<void*>(IteratorNext)},
    {Py_tp_dealloc, reinterpret_cast<void*>(IteratorDealloc)},
    {Py_tp_methods, IteratorMethods},
    {0, nullptr}};

// Made by records() alone: Python 3.10 and later say so by a flag, earlier ones by no tp_new.
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
constexpr unsigned long kMadeByRecordsAlone = Py_TPFLAGS_DISALLOW_INSTANTIATION;
#else
constexpr unsigned long kMadeByRecordsAlone = 0;
#endif
PyType_Spec IteratorSpec = {"ravelind.RecordIterator", sizeof(TIteratorObject), 0,
                            Py_TPFLAGS_DEFAULT | kMadeByRecordsAlone, IteratorSlots};

PyTypeObject* IteratorType = nullptr;

}  // namespace

PyTypeObject* MakeRecordIteratorType(PyTypeObject* recordType) {
    RecordType = recordType;
    ::pthread_atfork(nullptr, nullptr, CountFork);
    IteratorType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&IteratorSpec));
    if (kMadeByRecordsAlone == 0 && IteratorType != nullptr) IteratorType->tp_new = nullptr;
    return IteratorType;
}

py::object NewRecordIterator(const py::handle& source, TRunSettings settings, bool keepCase,
                             TTextDecoding decoding) {
    auto reading = std::make_unique<TRecordReading>(source, std::move(settings), keepCase,
                                                    std::move(decoding));
    PyObject* self = IteratorType->tp_alloc(IteratorType, 0);
    if (self == nullptr) throw py::error_already_set();
    reinterpret_cast<TIteratorObject*>(self)->Reading = reading.release();
    return py::reinterpret_steal<py::object>(self);
}
