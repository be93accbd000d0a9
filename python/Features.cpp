// The features of every record of a source, read by the core on a thread of its own and handed to
// Python in batches as records() hands records, each a picklable Feature: the command line's
// rules of locations, translation, failures and features on other records, as warnings where the
// command line reports them.
#include "Features.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "BatchReading.h"
#include "BatchStream.h"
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

// A feature, or in its place the failure the command line reports for it, in its words.
struct TFeatureItem {
    TPyFeature Feature;
    std::string Failure;
};

// Consecutive features of a source, with the features on other records passed over among them
// and the /transl_except out of their CDS's reading frame, not applied.
struct TFeatureBatch {
    std::vector<TFeatureItem> Items;
    std::uint64_t Remote = 0;
    std::uint64_t OutOfFrame = 0;
    std::size_t Bytes = 0;  // of the items' letters
};

// Every record's features of the keys asked for, with their letters, into the batch being
// filled; a record's letters are held while its features are taken, and dropped after.
class TFeatureFiller final : public TBatchFiller {
  public:
    TFeatureFiller(TBatchHandoff<TFeatureBatch>& handoff, std::vector<std::string> keys,
                   bool translate)
        : handoff_(handoff), keys_(std::move(keys)), translate_(translate) {
        features_.KeepOnly(keys_);
    }

    void Prepare(TRunSettings& settings) override { settings.Features = &features_; }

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
            TFeatureItem item;
            try {
                if (!Take(feature, item.Feature)) {
                    ++Batch().Remote;
                    continue;
                }
            } catch (const ELocationError& error) {
                item.Failure = Failure(feature, error.what());
            } catch (const ETranslationRule& error) {
                item.Failure = Failure(feature, error.what());
            }
            Add(std::move(item));
        }
    }

    void HandOverReady() override {
        if (batch_ != nullptr &&
            (!batch_->Items.empty() || batch_->Remote > 0 || batch_->OutOfFrame > 0)) {
            Hand();
        }
    }

    void EndSource(TChainWriter& /*writer*/) override { HandOverReady(); }

    // The features of the records completed before the error are handed over.
    void EndAfterError(TChainWriter& writer) noexcept override {
        writer.EndCollecting();
        try {
            HandOverReady();
        } catch (...) {
            // The error that ended the run is the one to report; the batch goes unread.
        }
    }

    void EndAfterInterruption() noexcept override {}

  private:
    TFeatureBatch& Batch() {
        if (batch_ == nullptr) {
            batch_ = &handoff_.Empty();
            batch_->Items.clear();
            batch_->Remote = 0;
            batch_->OutOfFrame = 0;
            batch_->Bytes = 0;
        }
        return *batch_;
    }

    void Add(TFeatureItem item) {
        TFeatureBatch& batch = Batch();
        batch.Bytes += item.Feature.Sequence.size() + item.Feature.Translation.size();
        batch.Items.push_back(std::move(item));
        if (batch.Items.size() >= limit_ || batch.Bytes >= kBatchBytes) Hand();
    }

    void Hand() {
        handoff_.Fill();
        limit_ = std::min(2 * limit_, kBatchItems);
        batch_ = nullptr;
    }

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

    // The feature into `taken`; false for one on another record.
    bool Take(const TFeature& feature, TPyFeature& taken) {
        if (feature.Cut) throw ELocationError("its text is longer than is read of a feature");
        const TLocation location = ParseLocation(feature.Location);
        if (location.Remote()) return false;
        taken.Sequence = LocationLetters(letters_.Committed(), location, features_.Circular());
        if (translate_ && feature.Key == "CDS") {
            const TTranslationRules rules = TranslationRules(feature, location, letters_.Size);
            Batch().OutOfFrame += rules.OutOfFrame;
            taken.Translation = Translate(taken.Sequence, rules);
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
        return true;
    }

    TBatchHandoff<TFeatureBatch>& handoff_;
    TFeatureBatch* batch_ = nullptr;
    std::size_t limit_ = 1;  // items in the batch being filled
    TRecordFeatures features_;
    std::vector<std::string> keys_;
    bool translate_;
    std::string recordId_;
    TChainMemory letters_;
};

PyTypeObject* IteratorType = nullptr;

// The reading of one source's features, behind the iterator.
class TFeatureReading final : public TBatchReading<TBatchStream<TFeatureBatch>> {
  public:
    TFeatureReading(const py::handle& source, std::vector<std::string> keys, bool translate)
        : TBatchReading(source, "features") {
        TRunSettings settings;
        settings.Method = emAuto;
        settings.AllRecords = true;
        settings.Decompressor = MakeInflater;
        stream_ = std::make_unique<TBatchStream<TFeatureBatch>>(
            source_.File, std::move(settings), std::move(source_.Held), source_.BeforeWait,
            [keys = std::move(keys),
             translate](TBatchHandoff<TFeatureBatch>& handoff) -> std::unique_ptr<TBatchFiller> {
                return std::make_unique<TFeatureFiller>(handoff, keys, translate);
            });
    }

    PyObject* Next() override {
        return NextOf([this] { return AtHand(); },
                      [this](std::chrono::milliseconds patience) { return Await(patience); },
                      [this] { return Yield(); },
                      [this](const TRunSummary& /*summary*/) {
                          // Told once a source, in the command line's words.
                          if (remote_ > 0) {
                              RaiseWarning(std::to_string(remote_) +
                                           (remote_ == 1 ? " feature on another record"
                                                         : " features on other records") +
                                           " passed over");
                          }
                          if (outOfFrame_ > 0) {
                              RaiseWarning(std::to_string(outOfFrame_) +
                                           (outOfFrame_ == 1 ? " /transl_except out of its"
                                                             : " /transl_except out of their") +
                                           " CDS's reading frame not applied");
                          }
                      });
    }

  private:
    bool AtHand() noexcept {
        if (batch_ == nullptr || next_ == batch_->Items.size()) return false;
        item_ = &batch_->Items[next_++];
        return true;
    }

    TBatchNext Await(std::chrono::milliseconds patience) {
        while (true) {
            if (AtHand()) return bnItem;
            bool waiting = false;
            batch_ = stream_->Next(patience, waiting);
            if (waiting) return bnWaiting;
            if (batch_ == nullptr) return bnEnd;
            next_ = 0;
            remote_ += batch_->Remote;
            outOfFrame_ += batch_->OutOfFrame;
        }
    }

    // The feature taken, moved out of its batch; a failure is warned of and passed over.
    PyObject* Yield() {
        if (!item_->Failure.empty()) {
            RaiseWarning(item_->Failure);
            return nullptr;
        }
        return Checked([this] { return py::cast(std::move(item_->Feature)).release().ptr(); });
    }

    TFeatureBatch* batch_ = nullptr;  // being read
    std::size_t next_ = 0;            // its item to take next
    TFeatureItem* item_ = nullptr;    // taken last
    std::uint64_t remote_ = 0;        // features on other records in the batches taken
    std::uint64_t outOfFrame_ = 0;    // /transl_except out of their CDS's frame in them
};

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

    IteratorType = MakeIteratorType(
        "ravelind.FeatureIterator",
        "The features of one source, in order, read on a thread of their own. One iterator may be "
        "shared by threads (each feature is yielded once); in a child of os.fork() it raises "
        "ravelind.Error. A context manager: leaving the block closes it.");
    if (IteratorType == nullptr) throw py::error_already_set();
    module.attr("FeatureIterator") =
        py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(IteratorType));

    DefineFunction(
        module, "features",
        [](const py::object& source, std::vector<std::string> keys, bool translate) {
            return NewIterator(IteratorType, std::make_unique<TFeatureReading>(
                                                 source, std::move(keys), translate));
        },
        R"(The features of the keys `keys` of every record of `source`, in order, each a Feature.

source: a path (str, bytes or os.PathLike), compressed or not (gzip, xz, bzip2, zstd), or a
    binary file object, read from where it stands, as records() reads them.
keys: the feature keys to yield ("CDS", "tRNA", "rRNA", ...).
translate: a CDS's translation made from its bases instead of its /translation.

The features stream as records() do: read on a thread of their own, each record's features
handed over as soon as the record has been read, also while a pipe's writer goes on; a missing
source raises at the call. Features that fail or lie on other records are warned of
(RuntimeWarning), as the command line reports them, when the iterator comes to them and at
the end. The iterator is a FeatureIterator: shared by threads, closed by close() or a with
block.)",
        py::arg("source"), py::arg("keys") = std::vector<std::string>{"CDS"},
        py::arg("translate") = false);
}
