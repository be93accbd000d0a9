// The iterator of records(): the records of its reading thread, one at a time, as Records.
#include "RecordIterator.h"

#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "BatchReading.h"
#include "InterpreterEnd.h"
#include "PythonErrors.h"
#include "PythonFiles.h"
#include "Record.h"
#include "RecordStream.h"
#include "io/Inflaters.h"
#include "vectors/UpperCase.h"

namespace py = pybind11;

namespace {

// A long chain is copied in parts of this size, without the interpreter's lock, its memory in
// the batch given back behind the copy and the signals looked at in between.
constexpr std::size_t kCopyPart = std::size_t{8} << 20;

PyTypeObject* RecordType = nullptr;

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

std::string NameOfRecord(const TRecordFields& fields) {
    return fields.Id.empty() ? std::to_string(fields.Number) : std::string(fields.Id);
}

// The reading of one source, behind the iterator.
class TRecordReading final : public TBatchReading<TRecordStream> {
  public:
    TRecordReading(const py::handle& source, TRunSettings settings, bool keepCase,
                   TTextDecoding decoding)
        : TBatchReading(source, "records"),
          keepCase_(keepCase),
          utf8Strict_(IsUtf8(decoding.Encoding) && decoding.Errors == "strict"),
          decoding_(std::move(decoding)) {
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

    PyObject* Next() override {
        const TRecordFields* fields = nullptr;
        std::string_view chain;
        return NextOf([&] { return stream_->NextAtHand(fields, chain); },
                      [&](std::chrono::milliseconds patience) {
                          return stream_->Next(patience, fields, chain);
                      },
                      [&]() -> PyObject* {
                          // A record cut short is told of and passed over; the next one is
                          // read as usual.
                          if (fields->Cut) {
                              RaiseWarning("record " + NameOfRecord(*fields) +
                                           " skipped: the next record begins inside its "
                                           "sequence section");
                              return nullptr;
                          }
                          return Checked([&] { return MakeRecord(*fields, chain); });
                      },
                      [](const TRunSummary& summary) { Warn(summary); });
    }

  private:
    static bool IsUtf8(const std::string& encoding) {
        std::string name;
        for (const char letter : encoding) {
            if (letter != '-' && letter != '_') name += static_cast<char>(std::tolower(letter));
        }
        return name == "utf8";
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

    bool keepCase_;
    bool utf8Strict_;
    TTextDecoding decoding_;
    std::array<py::object, 3> layouts_;
};

PyTypeObject* IteratorType = nullptr;

}  // namespace

PyTypeObject* MakeRecordIteratorType(PyTypeObject* recordType) {
    RecordType = recordType;
    IteratorType = MakeIteratorType(
        "ravelind.RecordIterator",
        "The records of one source, in order, read on a thread of their own. One iterator may be "
        "shared by threads (each record is yielded once); in a child of os.fork() it raises "
        "ravelind.Error. A context manager: leaving the block closes it.");
    return IteratorType;
}

py::object NewRecordIterator(const py::handle& source, TRunSettings settings, bool keepCase,
                             TTextDecoding decoding) {
    return NewIterator(IteratorType,
                       std::make_unique<TRecordReading>(source, std::move(settings), keepCase,
                                                        std::move(decoding)));
}
