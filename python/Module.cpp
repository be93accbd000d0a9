// The compiled part of the Python package ravelind: records(), write_fasta(), extract() and the
// types they give, over the core and the batch. The interpreter's lock is released while the core
// reads, extracts and writes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include "Batch.h"
#include "BatchReporter.h"
#include "BatchRequest.h"
#include "Errors.h"
#include "FastaRecords.h"
#include "Features.h"
#include "InterpreterEnd.h"
#include "Interruptible.h"
#include "MethodNames.h"
#include "PythonErrors.h"
#include "PythonFiles.h"
#include "Record.h"
#include "RecordIterator.h"
#include "RequestChecks.h"
#include "Signatures.h"
#include "methods/ColumnMethod.h"
#include "run/ExtractionRun.h"

namespace py = pybind11;

namespace {

// A target of extract() as Python names it, or a source that is no file object: a path (str,
// bytes or os.PathLike), or an object that has a descriptor, written or read where it stands.
struct TPythonFile {
    TRunFile File;
    py::object Name;  // for FileError.filename; None for a file object without a name
};

TPythonFile FileOf(const py::handle& given) {
    if (py::hasattr(given, "fileno") && !py::isinstance<py::str>(given)) {
        TPythonFile file{TOpenDescriptor{given.attr("fileno")().cast<int>()}, py::none()};
        if (py::hasattr(given, "name")) file.Name = given.attr("name");
        return file;
    }
    return {TNamedFile{PathOf(given)}, py::module_::import("os").attr("fsdecode")(given)};
}

// A source of extract(): a file object read as records() reads it, from where it stands (through
// a descriptor of its own or through its read()); a path, or a descriptor, as the batch reads it.
// Python's own file over a pipe, socket or terminal is read through its descriptor, as the batch
// reads standard input, so that Ctrl-C ends a read that waits: the batch runs to its end, and a
// read in Python would wait on.
TPythonSource SourceOf(const py::object& given) {
    if (py::hasattr(given, "read") && !WaitsOnItsDescriptor(given)) {
        return OpenPythonSource(given, "extract");
    }
    TPythonFile file = FileOf(given);
    TPythonSource source;
    source.File = std::move(file.File);
    source.Name = std::move(file.Name);
    return source;
}

TExtractionMethod MethodOf(const std::string& name) {
    if (const std::optional<TExtractionMethod> method = MethodNamed(name)) return *method;
    std::string names;
    for (const std::string_view known : kMethodNames) names.append(" '").append(known) += "'";
    Raise("InvalidParameter",
          ErrorClass("InvalidParameter")("method must be one of" + names + ", not '" + name + "'"));
}

// The name of `given`'s type, for a TypeError.
std::string TypeName(const py::handle& given) {
    return py::str(py::type::handle_of(given).attr("__name__"));
}

// A parameter of the column method as the run takes it: its text, or an int written out.
std::string ParameterText(const py::handle& given, const char* name) {
    if (PyLong_Check(given.ptr()) && !PyBool_Check(given.ptr())) return py::str(given);
    if (PyUnicode_Check(given.ptr())) return given.cast<std::string>();
    throw py::type_error(std::string(name) + " must be an int or a str, not " + TypeName(given));
}

TColumnParameters ParametersOf(const py::handle& indentation, const py::handle& blockLength,
                               const py::handle& blockSeparation) {
    return {ParameterText(indentation, "indentation"), ParameterText(blockLength, "block_length"),
            ParameterText(blockSeparation, "block_separation")};
}

// The batch's report as Python tells it: the lines kept while the batch runs without the
// interpreter's lock, then notices as warnings and failures as the exception.
class TPythonReport final : public TBatchReporter {
  public:
    void Report(TReportKind kind, std::string_view line) override {
        (kind == rkFailure ? failures_ : notices_).emplace_back(line);
    }

    // Warns of each notice; then, unless the batch succeeded, raises its first failure.
    void RaiseOutcome(int status, const std::optional<TBatch::TFailure>& failure,
                      const py::object& sourceName, const py::object& targetName) const {
        for (const std::string& notice : notices_) RaiseWarning(notice);
        if (status == 0) return;
        if (failure) {
            try {
                std::rethrow_exception(failure->Error);
            } catch (...) {
                RaiseCoreError(sourceName.is_none() ? py::str(failure->SourceName) : sourceName,
                               targetName.is_none() ? py::str(failure->TargetName) : targetName);
            }
        }
        // A failure without an error of its own, such as a record cut short: the batch's lines.
        std::string text;
        for (const std::string& line : failures_) text += (text.empty() ? "" : "\n") + line;
        Raise("Error", ErrorClass("Error")(text));
    }

  private:
    static void RaiseWarning(const std::string& message) {
        if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
            throw py::error_already_set();
        }
    }

    std::vector<std::string> failures_;
    std::vector<std::string> notices_;
};

// A path as the batch takes it: "-" would be a standard stream there.
std::string BatchPath(const std::string& path) { return path == kStandardStream ? "./-" : path; }

// The batch's message of a column parameter that does not convert, which names the command
// line's option ("--block-length: 'x' is not ..."), naming the parameter as Python passes it.
std::string InPythonsWords(std::string message) {
    for (const auto& [option, parameter] :
         {std::pair{"--indentation", "indentation"}, std::pair{"--block-length", "block_length"},
          std::pair{"--block-separation", "block_separation"}}) {
        if (message.starts_with(option + std::string(": "))) {
            return parameter + message.substr(std::string_view(option).size());
        }
    }
    return message;
}

// Runs `request` through the batch, raising its usage errors, its notices and its failure as
// Python's; `sourceName` and `targetName` name the files of a single source in the errors
// (None: as the batch names them).
void RunBatch(const TBatchRequest& request, const py::object& sourceName,
              const py::object& targetName) {
    TPythonReport report;
    int status = 0;
    std::optional<TBatch::TFailure> failure;
    try {
        RunInterruptibly([&] {
            TBatch batch(request, report);
            status = batch.Run();
            failure = batch.FirstFailure();
        });
    } catch (const EInvalidParameterText& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(InPythonsWords(error.what())));
    } catch (const EUsageError& error) {
        Raise("UsageError", ErrorClass("UsageError")(error.what()));
    }
    report.RaiseOutcome(status, failure, sourceName, targetName);
}

// A single path, which write_fasta() takes as one source, as open() would, not as its letters.
bool IsOnePath(const py::handle& given) {
    return PyUnicode_Check(given.ptr()) || PyBytes_Check(given.ptr()) ||
           py::isinstance(given, py::module_::import("os").attr("PathLike"));
}

// The command line's `-a -f -o TARGET SOURCE...`: every record of every source into one FASTA
// file, by the batch itself, so that its defaults and rules are the command line's.
void WriteFasta(const py::object& sources, const py::object& target, const std::string& method,
                std::optional<std::size_t> width, bool keepCase, const py::object& ids, int jobs) {
    if (jobs < 0) throw py::value_error("jobs must be 0 (one a processor) or more");
    TBatchRequest request;
    request.Jobs = static_cast<std::size_t>(jobs);
    request.Method = MethodOf(method);
    request.AllRecords = true;
    request.Fasta = true;
    request.Width = width;
    request.KeepCase = keepCase;
    // An empty choice chooses nothing, unlike no choice at all.
    if (!ids.is_none()) {
        if (IsOnePath(ids)) throw py::type_error("ids must be an iterable of IDs, not one str");
        for (const py::handle id : py::iter(ids)) {
            if (!PyUnicode_Check(id.ptr())) {
                throw py::type_error("ids must be str, not " + TypeName(id));
            }
            request.Ids.push_back(id.cast<std::string>());
        }
        if (request.Ids.empty()) throw py::value_error("ids is empty: it would choose no record");
    }
    request.Output = BatchPath(PathOf(target));
    if (IsOnePath(sources)) {
        request.Sources.push_back(BatchPath(PathOf(sources)));
    } else if (py::hasattr(sources, "read")) {
        // Iterated, a file object would give its lines as the paths of sources.
        throw py::type_error("write_fasta reads its sources by their paths, not " +
                             TypeName(sources) + ": give the path (records() reads file objects)");
    } else {
        const py::iterator items = py::iter(sources);
        PyObject* first = PyIter_Next(items.ptr());
        if (first == nullptr && PyErr_Occurred() != nullptr) throw py::error_already_set();
        const auto held = py::reinterpret_steal<py::object>(first);
        // Records, made or chosen in Python, are written as they are.
        if (first != nullptr && ValuesOfRecord(first) != nullptr) {
            if (!ids.is_none()) {
                throw py::value_error(
                    "ids chooses among the records of sources; records "
                    "given as Records are chosen in Python");
            }
            WriteRecordsAsFasta(held, items, PathOf(target),
                                py::module_::import("os").attr("fsdecode")(target), width,
                                keepCase);
            return;
        }
        PyErr_Clear();
        if (first != nullptr) request.Sources.push_back(BatchPath(PathOf(held)));
        for (const py::handle source : items) request.Sources.push_back(BatchPath(PathOf(source)));
    }
    if (request.Sources.empty()) throw py::value_error("write_fasta needs a source");
    RunBatch(request, py::none(), py::none());
}

// The window's run: the first record's chain into one chain file, by the batch, so that the
// parameters are converted and the target is checked against the source before anything opens.
void Extract(const py::object& source, const py::object& target, const std::string& method,
             const py::object& indentation, const py::object& blockLength,
             const py::object& blockSeparation) {
    const TPythonSource sourceFile = SourceOf(source);
    const TPythonFile targetFile = FileOf(target);
    TBatchRequest request;
    request.Method = MethodOf(method);
    request.Parameters = ParametersOf(indentation, blockLength, blockSeparation);
    if (const auto* named = std::get_if<TNamedFile>(&sourceFile.File)) {
        request.Sources.push_back(BatchPath(named->Path));
    } else {
        request.Sources.emplace_back(kStandardStream);
        if (const auto* open = std::get_if<TOpenDescriptor>(&sourceFile.File)) {
            request.InputDescriptor = open->Descriptor;
        } else {
            request.InputReader = std::get<TStreamSource>(sourceFile.File).Reader;
        }
    }
    if (const auto* named = std::get_if<TNamedFile>(&targetFile.File)) {
        request.Output = BatchPath(named->Path);
    } else {
        request.Output = kStandardStream;
        request.OutputDescriptor = std::get<TOpenDescriptor>(targetFile.File).Descriptor;
    }
    RunBatch(request, sourceFile.Name, targetFile.Name);
    // A file object read through a descriptor of its own stands where the reading ended.
    if (sourceFile.Start >= 0) {
        const off_t end = ::lseek(sourceFile.Held.Descriptor(), 0, SEEK_CUR);
        if (end >= 0) sourceFile.Object.attr("seek")(static_cast<long long>(end));
    }
}

}  // namespace

PYBIND11_MODULE(_ravelind, module) {
    // Each function's docstring begins with its signature (Signatures.h) instead.
    py::options options;
    options.disable_function_signatures();
    module.doc() = "The compiled part of ravelind; use the package ravelind itself.";
    module.attr("__version__") = RAVELIND_VERSION;

    py::module_::import("atexit").attr("register")(py::cpp_function(&EndPythonCalls));

    PyTypeObject* recordType = MakeRecordType();
    if (recordType == nullptr) throw py::error_already_set();
    module.attr("Record") =
        py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(recordType));
    PyTypeObject* iteratorType = MakeRecordIteratorType(recordType);
    if (iteratorType == nullptr) throw py::error_already_set();
    module.attr("RecordIterator") =
        py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(iteratorType));

    DefineFunction(
        module, "records",
        [](const py::object& source, const std::string& method, const py::object& indentation,
           const py::object& blockLength, const py::object& blockSeparation, bool keepCase,
           std::string encoding, std::string errors) {
            TRunSettings settings;
            settings.Method = MethodOf(method);
            settings.Parameters = ParametersOf(indentation, blockLength, blockSeparation);
            return NewRecordIterator(source, std::move(settings), keepCase,
                                     {std::move(encoding), std::move(errors)});
        },
        "Iterates over the records of `source`, each a Record, in order.\n\n"
        "`source` is a path (str, bytes, os.PathLike) or a binary file object, read from where it\n"
        "stands: one over a regular file through a descriptor of its own (its position is left\n"
        "where the reading ended), any other (gzip.open, io.BytesIO, a socket's file) through its\n"
        "readinto() or read(). A text file object is a TypeError. gzip, xz, bzip2 and zstd\n"
        "data is decompressed.\n"
        "A source that cannot be opened raises at the call, as open() does.\n\n"
        "method='auto' reads each record by its layout, GenBank/GenPept, EMBL/ENA or UniProtKB;\n"
        "'column' and 'filter' are the window's methods, with their column parameters (int or\n"
        "str). The chains are in upper case, as the databases write FASTA and Biopython gives\n"
        "sequences (the default of write_fasta() too); keep_case=True keeps the record's\n"
        "letters. Header texts are decoded by `encoding` and `errors` as open() decodes; one\n"
        "that does not decode raises UnicodeDecodeError when its record is yielded.\n\n"
        "Each record is yielded as soon as the reading has it, also from a pipe that stays open.\n"
        "The iterator may be shared by threads, is a context manager and has close().",
        py::arg("source"), py::arg("method") = "auto", py::kw_only(),
        py::arg("indentation") = kDefaultIndentation, py::arg("block_length") = kDefaultBlockLength,
        py::arg("block_separation") = kDefaultBlockSeparation, py::arg("keep_case") = false,
        py::arg("encoding") = "utf-8", py::arg("errors") = "strict");

    DefineFunction(
        module, "extract", &Extract,
        "Writes the first record's chain of `source` into the chain file `target`, replacing it.\n"
        "`source` is a path or a binary file object, read from where it stands, as records()\n"
        "reads it (one over a regular file is left where the reading ended; gzip.open,\n"
        "io.BytesIO and the like through their readinto() or read()), except that Python's own\n"
        "file over a pipe, socket or terminal is read through its descriptor, so that Ctrl-C\n"
        "stops a read that waits; `target` a path or a binary file object with a descriptor\n"
        "(fileno()). method='auto', as\n"
        "every function of the package has it, reads any layout; the window's run is\n"
        "method='column', with the column parameters `indentation`, `block_length` and\n"
        "`block_separation` (int or str) as the window takes them.",
        py::arg("source"), py::arg("target"), py::arg("method") = "auto", py::kw_only(),
        py::arg("indentation") = kDefaultIndentation, py::arg("block_length") = kDefaultBlockLength,
        py::arg("block_separation") = kDefaultBlockSeparation);

    DefineFeatures(module);

    DefineFunction(
        module, "write_fasta", &WriteFasta,
        "Writes every record of `sources` (a path, or an iterable of paths; not a file object)\n"
        "into the FASTA file `target`, as `ravelind-extract -a -f -o TARGET SOURCE...` does:\n"
        "each entry as its database writes FASTA, in upper case; `width` and `keep_case` as\n"
        "--width and --keep-case; `ids` (any iterable of IDs) chooses records as --id does;\n"
        "`jobs` sources run at once as with -j (0: one a processor), with the same file. A\n"
        "failing source does not stop the others; then the first failure is raised.\n"
        "`sources` may instead be an iterable of Records (records() filtered in Python,\n"
        "or Record(...)): each is written as the command line writes its entry.\n"
        "keep_case=False (upper case) and method='auto' are every function's defaults.",
        py::arg("sources"), py::arg("target"), py::arg("method") = "auto", py::kw_only(),
        py::arg("width") = py::none(), py::arg("keep_case") = false, py::arg("ids") = py::none(),
        py::arg("jobs") = 1);
}
