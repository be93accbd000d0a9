// The compiled part of the Python package ravelind: records(), extract() and the errors, over the
// core. The interpreter's lock is released while the core reads, extracts and writes.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <pybind11/pybind11.h>

#include "Errors.h"
#include "RecordStream.h"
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
    if (name == "column") return emNcbiOptimized;
    if (name == "filter") return emIntelligent;
    throw py::value_error("method must be 'column' or 'filter', not '" + name + "'");
}

[[noreturn]] void Raise(const char* name, const py::object& instance) {
    PyErr_SetObject(ErrorClass(name).ptr(), instance.ptr());
    throw py::error_already_set();
}

// Raises the Python error for the core's error that is being handled, naming the source or the
// target as the error's role says.
[[noreturn]] void RaiseCoreError(const py::object& sourceName, const py::object& targetName) {
    try {
        throw;
    } catch (const EInOutError& error) {
        py::object instance = ErrorClass("FileError")(error.ErrorNumber(), error.what(),
                                                      error.Role() == frTarget   ? targetName
                                                      : error.Role() == frSource ? sourceName
                                                                                 : py::none());
        instance.attr("code") = error.Code();
        Raise("FileError", instance);
    } catch (const ESequenceSectionError& error) {
        const char* name = error.Fault() == ESequenceSectionError::sfNoEndMarker
                               ? "NoEndMarker"
                               : "NoSequenceSection";
        Raise(name, ErrorClass(name)(error.what()));
    } catch (const EConvertError& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(error.what()));
    } catch (const EDivByZero& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(error.what()));
    } catch (const EDecompressionError& error) {
        Raise("CompressedSourceDamaged", ErrorClass("CompressedSourceDamaged")(error.what()));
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
    std::string Definition;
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
        if (!stream_) throw py::stop_iteration();
        const TRecordFields* fields = nullptr;
        std::string_view chain;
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
        return {fields->Id, fields->Definition, std::move(chainObject)};
    }

  private:
    // Records of another layout passed over are told, as the command line tells them.
    void Warn(const TRunSummary& summary) const {
        if (summary.Records == 0 || summary.PassedOverOrigins == 0) return;
        const std::string message = std::to_string(summary.PassedOverOrigins) +
                                    " ORIGIN lines passed over (no start marker for this method)";
        if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
            throw py::error_already_set();
        }
    }

    TPythonFile source_;
    bool keepCase_;
    std::unique_ptr<TRecordStream> stream_;
};

}  // namespace

PYBIND11_MODULE(_ravelind, module) {
    module.doc() = "The compiled part of ravelind; use the package ravelind itself.";
    module.attr("__version__") = RAVELIND_VERSION;

    py::class_<TRecord>(module, "Record", "One record of a source, with its chain.")
        .def_readonly("id", &TRecord::Id, "The record's identifier: ACCESSION.VERSION as a rule.")
        .def_readonly("definition", &TRecord::Definition,
                      "The record's definition (or description), without its final full stop.")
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
        py::arg("source"), py::arg("method") = "filter", py::kw_only(),
        py::arg("indentation") = "10", py::arg("block_length") = "10",
        py::arg("block_separation") = "1", py::arg("keep_case") = true);

    module.def(
        "extract",
        [](const py::object& source, const py::object& target, const std::string& method,
           std::string indentation, std::string blockLength, std::string blockSeparation) {
            const TPythonFile sourceFile = FileOf(source);
            const TPythonFile targetFile = FileOf(target);
            TRunSettings settings;
            settings.Method = MethodOf(method);
            settings.Parameters = ParametersOf(std::move(indentation), std::move(blockLength),
                                               std::move(blockSeparation));
            try {
                const py::gil_scoped_release unlocked;
                RunExtraction(sourceFile.File, targetFile.File, settings);
            } catch (...) {
                RaiseCoreError(sourceFile.Name, targetFile.Name);
            }
        },
        py::arg("source"), py::arg("target"), py::arg("method") = "column", py::kw_only(),
        py::arg("indentation") = "10", py::arg("block_length") = "10",
        py::arg("block_separation") = "1");
}
