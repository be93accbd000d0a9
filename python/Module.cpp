// The compiled part of the Python package ravelind: records(), extract() and the errors, over the
// core. The interpreter's lock is released while the core reads, extracts and writes.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Batch.h"
#include "BatchReporter.h"
#include "BatchRequest.h"
#include "ErrorMessages.h"
#include "Errors.h"
#include "Features.h"
#include "MethodNames.h"
#include "RecordStream.h"
#include "RequestChecks.h"
#include "io/Inflaters.h"
#include "run/ExtractionRun.h"

namespace py = pybind11;

namespace {

// The package's exception classes, defined in Python (ravelind/__init__.py), where an error can
// be a ValueError or an OSError as well.
py::object ErrorClass(const char* name) { return py::module_::import("ravelind").attr(name); }

// A source or target as Python names it: a path (str or os.PathLike), or a file object that has
// a descriptor, which the run reads or writes where it stands.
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
    const py::object path = py::module_::import("os").attr("fsdecode")(given);
    return {TNamedFile{path.cast<std::string>()}, path};
}

TExtractionMethod MethodOf(const std::string& name) {
    if (const std::optional<TExtractionMethod> method = MethodNamed(name)) return *method;
    std::string names;
    for (const std::string_view known : kMethodNames) names.append(" '").append(known) += "'";
    throw py::value_error("method must be one of" + names + ", not '" + name + "'");
}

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
std::string VersionOf(const TRecordFields& fields) {
    const std::string_view id = fields.Id;
    const std::string_view accession = fields.Accession;
    if (fields.Layout == rlUniProt) {
        const std::string_view definition = fields.Definition;
        const std::size_t field = definition.rfind("SV=");
        if (field != std::string_view::npos && (field == 0 || definition[field - 1] == ' ')) {
            return std::string(definition.substr(field + 3));
        }
        return {};
    }
    if (!accession.empty() && id.size() > accession.size() + 1 && id.starts_with(accession) &&
        id[accession.size()] == '.') {
        return std::string(id.substr(accession.size() + 1));
    }
    return {};
}

[[noreturn]] void Raise(const char* name, const py::object& instance) {
    PyErr_SetObject(ErrorClass(name).ptr(), instance.ptr());
    throw py::error_already_set();
}

// Raises the Python error for the core's error that is being handled, in the command line's
// words, naming the source or the target as the error's role says.
[[noreturn]] void RaiseCoreError(const py::object& sourceName, const py::object& targetName) {
    try {
        throw;
    } catch (const EInOutError& error) {
        py::object instance = ErrorClass("FileError")(error.ErrorNumber(), ErrorMessage(error),
                                                      error.Role() == frTarget   ? targetName
                                                      : error.Role() == frSource ? sourceName
                                                                                 : py::none());
        instance.attr("code") = error.Code();
        Raise("FileError", instance);
    } catch (const ESequenceSectionError& error) {
        const char* name = error.Fault() == ESequenceSectionError::sfNoEndMarker
                               ? "NoEndMarker"
                               : "NoSequenceSection";
        Raise(name, ErrorClass(name)(ErrorMessage(error)));
    } catch (const EConvertError& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(ErrorMessage(error)));
    } catch (const EDivByZero& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(ErrorMessage(error)));
    } catch (const EDecompressionError& error) {
        Raise("CompressedSourceDamaged",
              ErrorClass("CompressedSourceDamaged")(ErrorMessage(error)));
    }
    // Anything else, such as running out of memory, goes on as it is, and pybind11 turns it into
    // its Python error.
}

TColumnParameters ParametersOf(std::string indentation, std::string blockLength,
                               std::string blockSeparation) {
    return {std::move(indentation), std::move(blockLength), std::move(blockSeparation)};
}

// A record as Python sees it.
struct TRecord {
    std::string Id;
    std::string Accession;
    std::string Version;
    std::string Definition;
    std::string Layout;
    py::bytes Chain;
};

// The iterator records() returns.
class TRecordIterator {
    // Chains longer than this are copied with the interpreter's lock released.
    static constexpr std::size_t kCopyUnlocked = std::size_t{1} << 20;

  public:
    TRecordIterator(const py::handle& source, TRunSettings settings, bool keepCase)
        : source_(FileOf(source)), keepCase_(keepCase) {
        settings.AllRecords = true;
        settings.Decompressor = MakeInflater;
        stream_ = std::make_unique<TRecordStream>(source_.File, std::move(settings));
    }

    TRecord Next() {
        const TRecordFields* fields = nullptr;
        std::string_view chain;
        do {
            if (!stream_) throw py::stop_iteration();
            bool more = false;
            try {
                const py::gil_scoped_release unlocked;
                more = stream_->Next(fields, chain);
            } catch (...) {
                stream_.reset();
                RaiseCoreError(source_.Name, py::none());
            }
            if (!more) {
                const TRunSummary summary = stream_->Summary();
                stream_.reset();
                Warn(summary);
                throw py::stop_iteration();
            }
            // A record cut short is told of and passed over; the next one is read as usual.
            if (fields->Cut) WarnCut(*fields);
        } while (fields->Cut);
        PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(chain.size()));
        if (bytes == nullptr) throw py::error_already_set();
        auto chainObject = py::reinterpret_steal<py::bytes>(bytes);
        char* into = PyBytes_AS_STRING(bytes);
        {
            // A long chain is copied without the interpreter's lock.
            std::optional<py::gil_scoped_release> unlocked;
            if (chain.size() > kCopyUnlocked) unlocked.emplace();
            std::memcpy(into, chain.data(), chain.size());
            if (!keepCase_) {
                for (char* letter = into; letter != into + chain.size(); ++letter) {
                    if (*letter >= 'a' && *letter <= 'z') *letter = static_cast<char>(*letter - 32);
                }
            }
        }
        return {fields->Id,         fields->Accession,          VersionOf(*fields),
                fields->Definition, LayoutName(fields->Layout), std::move(chainObject)};
    }

  private:
    // Records passed over are told once a source, as the command line tells them: ORIGIN lines
    // that are no start marker of the method, and records without a sequence section.
    static void Warn(const TRunSummary& summary) {
        if (summary.Records > 0 && summary.PassedOverOrigins > 0) {
            RaiseWarning(std::to_string(summary.PassedOverOrigins) +
                         " ORIGIN lines passed over (no start marker for this method; "
                         "method='auto' reads them)");
        }
        if (summary.RecordsWithoutSection > 0) {
            RaiseWarning(std::to_string(summary.RecordsWithoutSection) +
                         " records without a sequence section skipped");
        }
    }

    static void WarnCut(const TRecordFields& fields) {
        RaiseWarning("record " + (fields.Id.empty() ? std::to_string(fields.Number) : fields.Id) +
                     " skipped: the next record begins inside its sequence section");
    }

    static void RaiseWarning(const std::string& message) {
        if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
            throw py::error_already_set();
        }
    }

    TPythonFile source_;
    bool keepCase_;
    std::unique_ptr<TRecordStream> stream_;
};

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

// Runs `request` through the batch, raising its usage errors, its notices and its failure as
// Python's; `sourceName` and `targetName` name the files of a single source in the errors
// (None: as the batch names them).
void RunBatch(const TBatchRequest& request, const py::object& sourceName,
              const py::object& targetName) {
    TPythonReport report;
    int status = 0;
    std::optional<TBatch::TFailure> failure;
    try {
        const py::gil_scoped_release unlocked;
        TBatch batch(request, report);
        status = batch.Run();
        failure = batch.FirstFailure();
    } catch (const EInvalidParameterText& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(error.what()));
    } catch (const EUsageError& error) {
        Raise("UsageError", ErrorClass("UsageError")(error.what()));
    }
    report.RaiseOutcome(status, failure, sourceName, targetName);
}

// The command line's `-a -f -o TARGET SOURCE...`: every record of every source into one FASTA
// file, by the batch itself, so that its defaults and rules are the command line's.
void WriteFasta(const py::object& sources, const py::object& target, const std::string& method,
                std::optional<std::size_t> width, bool keepCase,
                std::optional<std::vector<std::string>> ids) {
    const py::object fsdecode = py::module_::import("os").attr("fsdecode");
    TBatchRequest request;
    request.Method = MethodOf(method);
    request.AllRecords = true;
    request.Fasta = true;
    request.Width = width;
    request.KeepCase = keepCase;
    // An empty list chooses nothing, unlike no list at all.
    if (ids) {
        if (ids->empty()) throw py::value_error("ids is empty: it would choose no record");
        request.Ids = std::move(*ids);
    }
    request.Output = BatchPath(fsdecode(target).cast<std::string>());
    for (const py::handle source : py::iter(sources)) {
        request.Sources.push_back(BatchPath(fsdecode(source).cast<std::string>()));
    }
    if (request.Sources.empty()) throw py::value_error("write_fasta needs a source");
    RunBatch(request, py::none(), py::none());
}

// The window's run: the first record's chain into one chain file, by the batch, so that the
// parameters are converted and the target is checked against the source before anything opens.
void Extract(const py::object& source, const py::object& target, const std::string& method,
             std::string indentation, std::string blockLength, std::string blockSeparation) {
    const TPythonFile sourceFile = FileOf(source);
    const TPythonFile targetFile = FileOf(target);
    TBatchRequest request;
    request.Method = MethodOf(method);
    request.Parameters =
        ParametersOf(std::move(indentation), std::move(blockLength), std::move(blockSeparation));
    if (const auto* named = std::get_if<TNamedFile>(&sourceFile.File)) {
        request.Sources.push_back(BatchPath(named->Path));
    } else {
        request.Sources.emplace_back(kStandardStream);
        request.InputDescriptor = std::get<TOpenDescriptor>(sourceFile.File).Descriptor;
    }
    if (const auto* named = std::get_if<TNamedFile>(&targetFile.File)) {
        request.Output = BatchPath(named->Path);
    } else {
        request.Output = kStandardStream;
        request.OutputDescriptor = std::get<TOpenDescriptor>(targetFile.File).Descriptor;
    }
    RunBatch(request, sourceFile.Name, targetFile.Name);
}

}  // namespace

PYBIND11_MODULE(_ravelind, module) {
    module.doc() = "The compiled part of ravelind; use the package ravelind itself.";
    module.attr("__version__") = RAVELIND_VERSION;

    py::class_<TRecord>(module, "Record", "One record of a source, with its chain.")
        .def_readonly("id", &TRecord::Id,
                      "The record's identifier: ACCESSION.VERSION (UniProtKB: the accession), "
                      "else the accession, else the entry name; empty when none.")
        .def_readonly("accession", &TRecord::Accession, "The record's first accession.")
        .def_readonly("version", &TRecord::Version,
                      "The sequence version, or empty when the record gives none.")
        .def_readonly("definition", &TRecord::Definition,
                      "What the record's database writes after the identifier in FASTA: "
                      "GenBank's definition without its final full stop, ENA's description, "
                      "UniProtKB's protein name and OS, OX, GN, PE and SV fields.")
        .def_readonly("layout", &TRecord::Layout, R"("genbank", "embl" or "uniprot".)")
        .def_readonly("chain", &TRecord::Chain, "The residue letters of the sequence section.")
        .def("__repr__", [](const TRecord& record) {
            return "<ravelind.Record " + record.Id + ", " +
                   std::to_string(PyBytes_GET_SIZE(record.Chain.ptr())) + " letters>";
        });

    py::class_<TRecordIterator>(module, "RecordIterator", "The records of one source, in order.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &TRecordIterator::Next);

    module.def(
        "records",
        [](const py::object& source, const std::string& method, std::string indentation,
           std::string blockLength, std::string blockSeparation, bool keepCase) {
            TRunSettings settings;
            settings.Method = MethodOf(method);
            settings.Parameters = ParametersOf(std::move(indentation), std::move(blockLength),
                                               std::move(blockSeparation));
            return std::make_unique<TRecordIterator>(source, std::move(settings), keepCase);
        },
        "Iterates over the records of `source` (a path, or a binary file object with a fileno(),\n"
        "read where it stands), decompressing gzip data; each a Record. See help(ravelind).",
        py::arg("source"), py::arg("method") = "auto", py::kw_only(), py::arg("indentation") = "10",
        py::arg("block_length") = "10", py::arg("block_separation") = "1",
        py::arg("keep_case") = true);

    module.def(
        "extract", &Extract,
        "Writes the first record's chain of `source` into the chain file `target`, replacing it,\n"
        "exactly as the program ravelind's window does.",
        py::arg("source"), py::arg("target"), py::arg("method") = "column", py::kw_only(),
        py::arg("indentation") = "10", py::arg("block_length") = "10",
        py::arg("block_separation") = "1");

    DefineFeatures(module);

    module.def("write_fasta", &WriteFasta,
               "Writes every record of `sources` into the FASTA file `target`, as\n"
               "`ravelind-extract -a -f -o TARGET SOURCE...` does; raises the first failure.",
               py::arg("sources"), py::arg("target"), py::arg("method") = "auto", py::kw_only(),
               py::arg("width") = py::none(), py::arg("keep_case") = false,
               py::arg("ids") = py::none());
}
