// Records into FASTA entries by the core's FASTA sink, as the batch writes them.
#include "FastaRecords.h"

#include <string_view>
#include <vector>

#include "PythonErrors.h"
#include "Record.h"
#include "io/ChainWriter.h"
#include "io/Compression.h"
#include "io/Deflaters.h"
#include "io/FileHandle.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace py = pybind11;

namespace {

// As large as a run's writing blocks, which the sink is made for.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
// How many records go between two looks at the interpreter's signals.
constexpr std::size_t kRecordsBetweenSignals = 4096;

TRecordLayout LayoutOf(std::string_view name) {
    if (name == "embl") return rlEmbl;
    if (name == "uniprot") return rlUniProt;
    return rlGenBank;
}

std::string_view Utf8(PyObject* text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (data == nullptr) throw py::error_already_set();
    return {data, static_cast<std::size_t>(size)};
}

}  // namespace

void WriteRecordsAsFasta(const py::handle& first, const py::handle& rest, const std::string& target,
                         const py::object& targetName, std::optional<std::size_t> width,
                         bool keepCase) {
    TFastaSink sink(TNamedFile{target}, TFastaForm{.Width = width, .KeepCase = keepCase});
    if (const TCompression compression = CompressionByName(target)) {
        sink.CompressWith(MakeDeflater(compression));
    }
    TChainWriter writer(kWriteBlock, sink.WriterRoom(kWriteBlock));
    const TFileHandle noFile;
    std::vector<std::string> refused;
    std::uint64_t number = 0;
    try {
        py::handle record = first;
        py::object held;
        while (true) {
            const TRecordValues* values = ValuesOfRecord(record.ptr());
            if (values == nullptr) throw py::error_already_set();
            const std::string_view id = Utf8(values->Id);
            const TRecordInfo info{++number,
                                   id,
                                   Utf8(values->Definition),
                                   LayoutOf(Utf8(values->Layout)),
                                   Utf8(values->Accession),
                                   Utf8(values->Name),
                                   Utf8(values->Database)};
            sink.BeginRecord(info, {noFile, false}, writer);
            writer.Append({PyBytes_AS_STRING(values->Chain),
                           static_cast<std::size_t>(PyBytes_GET_SIZE(values->Chain))});
            try {
                sink.EndRecord(writer);
            } catch (const EEntryRefused&) {
                refused.emplace_back(id.empty() ? std::to_string(number) : std::string(id));
            }
            if (number % kRecordsBetweenSignals == 0) RaiseSignalled();
            PyObject* next = PyIter_Next(rest.ptr());
            if (next == nullptr) {
                if (PyErr_Occurred() != nullptr) throw py::error_already_set();
                break;
            }
            held = py::reinterpret_steal<py::object>(next);
            record = held;
        }
        sink.EndSource(writer);
        sink.Close();
    } catch (const py::error_already_set&) {
        // A Python error (Ctrl-C, an item that is no Record) stops the writing as an interrupt
        // does: the file begun is removed.
        sink.EndAfterInterruption();
        throw;
    } catch (...) {
        sink.EndAfterError(writer);
        RaiseCoreError(py::none(), targetName);
    }
    if (!refused.empty()) {
        std::string names;
        for (const std::string& name : refused) names += (names.empty() ? "" : ", ") + name;
        Raise("Error", ErrorClass("Error")("records " + names +
                                           ": a chain holds '>', ';' or a NUL byte, which "
                                           "FASTA cannot carry; not written"));
    }
}
