// The features of every record of a source, read by the core with the interpreter's lock
// released, each a picklable Feature: the command line's rules of locations, translation, failures
// and features on other records, as warnings where the command line reports them.
#include "Features.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "Errors.h"
#include "InterpreterEnd.h"
#include "PythonErrors.h"
#include "PythonFiles.h"
#include "Signatures.h"
#include "features/FeatureLetters.h"
#include "features/Location.h"
#include "features/RecordFeatures.h"
#include "features/Translation.h"
#include "io/ChainWriter.h"
#include "io/Inflaters.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

namespace py = pybind11;

namespace {

// A feature as Python sees it.
struct TPyFeature {
    std::string RecordId;
    std::string Key;
    std::string Location;
    // 1-based and inclusive, as the location writes them; strand 1 or -1.
    std::vector<std::tuple<std::uint64_t, std::uint64_t, int>> Parts;
    std::vector<std::pair<std::string, std::string>> Qualifiers;
    std::string Sequence;
    bool HasTranslation = false;
    std::string Translation;
};

// Gathers every record's features of the keys asked for, with their letters.
class TFeatureListSink final : public TRecordSink {
  public:
    TFeatureListSink(TRecordFeatures& features, std::vector<std::string> keys, bool translate)
        : features_(features), keys_(std::move(keys)), translate_(translate) {}

    void BeginRecord(const TRecordInfo& record, const TOpenSource& /*source*/,
                     TChainWriter& writer) override {
        recordId_ = record.Id;
        writer.BreakLines(0);
        writer.RaiseCase(false);
        writer.WatchFor({});
        writer.CollectInto(letters_);
    }

    void EndRecord(TChainWriter& writer) override {
        writer.EndCollecting();
        for (const TFeature& feature : features_.Features()) {
            if (std::find(keys_.begin(), keys_.end(), feature.Key) == keys_.end()) continue;
            try {
                Take(feature);
            } catch (const ELocationError& error) {
                Failures.push_back(Failure(feature, error.what()));
            } catch (const ETranslationRule& error) {
                Failures.push_back(Failure(feature, error.what()));
            }
        }
    }

    void EndSource(TChainWriter& /*writer*/) override {}
    void EndAfterError(TChainWriter& writer) noexcept override { writer.EndCollecting(); }
    void EndAfterInterruption() noexcept override {}

    std::vector<TPyFeature> Features;
    std::vector<std::string> Failures;  // as the command line words them
    std::uint64_t Remote = 0;

  private:
    std::string Failure(const TFeature& feature, const std::string& what) const {
        std::string name = feature.Key;
        for (const char* qualifier : {"protein_id", "locus_tag", "gene"}) {
            if (const std::string* value = feature.Find(qualifier); value != nullptr) {
                name += ' ' + *value;
                break;
            }
        }
        return "record " + recordId_ + ": " + name + " at " + feature.Location + ": " + what;
    }

    void Take(const TFeature& feature) {
        if (feature.Cut) throw ELocationError("its text is longer than is read of a feature");
        const TLocation location = ParseLocation(feature.Location);
        if (location.Remote()) {
            ++Remote;
            return;
        }
        TPyFeature taken;
        taken.Sequence = LocationLetters(letters_.Committed(), location, features_.Circular());
        if (translate_ && feature.Key == "CDS") {
            taken.Translation =
                Translate(taken.Sequence, TranslationRules(feature, location, letters_.Size));
            taken.HasTranslation = true;
        } else if (const std::string* translation = feature.Find("translation")) {
            taken.Translation = *translation;
            taken.HasTranslation = true;
        }
        taken.RecordId = recordId_;
        taken.Key = feature.Key;
        for (const char c : feature.Location) {
            if (c != ' ' && c != '\t') taken.Location += c;
        }
        for (const TLocationPart& part : location.Parts) {
            taken.Parts.emplace_back(part.Start, part.End, part.Reverse ? -1 : 1);
        }
        for (const TQualifier& qualifier : feature.Qualifiers) {
            taken.Qualifiers.emplace_back(qualifier.Name, qualifier.Value);
        }
        Features.push_back(std::move(taken));
    }

    TRecordFeatures& features_;
    std::vector<std::string> keys_;
    bool translate_;
    std::string recordId_;
    TChainMemory letters_;
};

void Warn(const std::string& message) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

py::list Features(const py::object& source, const std::vector<std::string>& keys, bool translate) {
    const py::object path = py::module_::import("os").attr("fsdecode")(source);
    const TRunFile file = TNamedFile{PathOf(source)};
    TRecordFeatures features;
    features.KeepOnly(keys);
    TFeatureListSink sink(features, keys, translate);
    TRunSettings settings;
    settings.Method = emAuto;
    settings.AllRecords = true;
    settings.Features = &features;
    settings.Decompressor = MakeInflater;
    TRunSummary summary;
    try {
        const TUnlocked unlocked;
        RunExtraction(file, sink, settings, summary);
    } catch (...) {
        RaiseCoreError(path, py::none());
    }
    for (const std::string& failure : sink.Failures) Warn(failure);
    if (sink.Remote > 0) {
        Warn(std::to_string(sink.Remote) + " features on other records passed over");
    }
    return py::cast(std::move(sink.Features));
}

py::tuple StateOf(const TPyFeature& feature) {
    return py::make_tuple(feature.RecordId, feature.Key, feature.Location, feature.Parts,
                          feature.Qualifiers, py::bytes(feature.Sequence),
                          feature.HasTranslation ? py::object(py::bytes(feature.Translation))
                                                 : py::object(py::none()));
}

TPyFeature FeatureOf(const py::tuple& state) {
    if (state.size() != 7) throw py::value_error("not the state of a Feature");
    TPyFeature feature;
    feature.RecordId = state[0].cast<std::string>();
    feature.Key = state[1].cast<std::string>();
    feature.Location = state[2].cast<std::string>();
    feature.Parts = state[3].cast<decltype(feature.Parts)>();
    feature.Qualifiers = state[4].cast<decltype(feature.Qualifiers)>();
    feature.Sequence = state[5].cast<std::string>();
    feature.HasTranslation = !state[6].is_none();
    if (feature.HasTranslation) feature.Translation = state[6].cast<std::string>();
    return feature;
}

}  // namespace

void DefineFeatures(py::module_& module) {
    py::class_<TPyFeature>(module, "Feature", "One feature of a record, with its letters.")
        .def_readonly("record_id", &TPyFeature::RecordId, "The record's ACCESSION.VERSION.")
        .def_readonly("key", &TPyFeature::Key, R"(The feature's key: "CDS", "tRNA", ...)")
        .def_readonly("location", &TPyFeature::Location,
                      "The location as the record writes it, without spaces.")
        .def_readonly("parts", &TPyFeature::Parts,
                      "(start, end, strand) of each part in the order the feature reads them: "
                      "1-based and inclusive, strand 1 or -1.")
        .def_property_readonly(
            "qualifiers",
            [](const TPyFeature& feature) {
                py::dict qualifiers;
                for (const auto& [name, value] : feature.Qualifiers) {
                    const py::str key(name);
                    if (!qualifiers.contains(key)) qualifiers[key] = py::list();
                    qualifiers[key].cast<py::list>().append(py::str(value));
                }
                return qualifiers;
            },
            "Every qualifier's values, a list for each name, in order.")
        .def_property_readonly(
            "sequence", [](const TPyFeature& feature) { return py::bytes(feature.Sequence); },
            "The bases of the location, as the record writes them.")
        .def_property_readonly(
            "translation",
            [](const TPyFeature& feature) -> py::object {
                if (!feature.HasTranslation) return py::none();
                return py::bytes(feature.Translation);
            },
            "The protein: /translation, or with translate=True the translation of the bases; "
            "None for a feature without one.")
        .def(py::pickle(&StateOf, &FeatureOf))
        .def("__repr__", [](const TPyFeature& feature) {
            return "<ravelind.Feature " + feature.RecordId + " " + feature.Key + " " +
                   feature.Location + ">";
        });

    DefineFunction(
        module, "features",
        [](const py::object& source, const std::vector<std::string>& keys, bool translate) {
            return py::iter(Features(source, keys, translate));
        },
        R"(The features of the keys `keys` of every record of `source`, in order, each a Feature.

source: a path (str or os.PathLike), compressed or not (gzip, xz, bzip2, zstd).
keys: the feature keys to yield ("CDS", "tRNA", "rRNA", ...).
translate: a CDS's translation made from its bases instead of its /translation.

Features that fail or lie on other records are warned of (RuntimeWarning), as the command line
reports them.)",
        py::arg("source"), py::arg("keys") = std::vector<std::string>{"CDS"},
        py::arg("translate") = false);
}
