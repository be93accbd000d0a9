// Writing a record's features once its header, or its letters too, have been read.
#include "run/FeatureSinks.h"

#include <algorithm>
#include <cstring>

#include "Errors.h"
#include "features/FeatureLetters.h"
#include "features/Location.h"
#include "features/Translation.h"
#include "io/ChainWriter.h"
#include "vectors/UpperCase.h"

namespace {

constexpr std::size_t kNcbiFeatureWidth = 80;
// About as many bytes of an entry's letters are written into the writer's room at a time.
constexpr std::size_t kEntryStretch = std::size_t{1} << 15;

// More of a sequence than this is not reserved at once on the word of its LOCUS line.
constexpr std::uint64_t kLargestReserved = std::uint64_t{1} << 32;

// Why a CDS's /translation may differ from its location's translation, where the feature says.
bool SaysWhyItDiffers(const TFeature& feature, const TLocation& location,
                      const std::string& letters, unsigned codonStart) {
    if (feature.Has("exception") || feature.Has("ribosomal_slippage") || feature.Has("pseudo") ||
        feature.Has("pseudogene") || feature.Has("artificial_location")) {
        return true;
    }
    // A partial coding sequence whose last codon is not whole.
    const bool partial = location.Partial5() || location.Partial3();
    return partial && letters.size() >= codonStart - 1 &&
           (letters.size() - (codonStart - 1)) % 3 != 0;
}

}  // namespace

const std::vector<std::string>& QualifiersRead() {
    static const std::vector<std::string> names = {
        "translation",   "protein_id",  "transcript_id",
        "gene",          "locus_tag",   "db_xref",
        "product",       "codon_start", "transl_table",
        "transl_except", "exception",   "ribosomal_slippage",
        "pseudo",        "pseudogene",  "artificial_location",
        "ncRNA_class"};
    return names;
}

TFeatureFastaSink::TFeatureFastaSink(TRecordFeatures& features, std::optional<TRunFile> target,
                                     TFeatureForm form, TFeatureReport report)
    : features_(features),
      target_(std::move(target)),
      form_(std::move(form)),
      report_(std::move(report)) {}

bool TFeatureFastaSink::Wanted(const TRecordInfo& record, const TFeature& feature) const {
    if (form_.Output == foOtherBases) {
        if (std::find(form_.Keys.begin(), form_.Keys.end(), feature.Key) == form_.Keys.end()) {
            return false;
        }
    } else if (feature.Key != "CDS") {
        return false;
    }
    return !form_.Chooses || form_.Chooses(record, feature);
}

void TFeatureFastaSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                                    TChainWriter& writer) {
    // Views into the run's header, valid until its next line: the names are kept.
    recordId_ = record.Id;
    accession_ = record.Accession;
    entryName_ = record.EntryName;
    record_ = record;
    record_.Id = recordId_;
    record_.Accession = accession_;
    record_.EntryName = entryName_;
    record_.Definition = {};
    record_.Database = {};
    target_.OpenFor(source.File);
    writer.BreakLines(0);
    writer.RaiseCase(false);
    writer.WatchFor({});
    if (form_.Output == foProteins) {
        // Each entry was written as its feature was read.
        target_.Attach(writer);
        writer.Discard(true);
        return;
    }
    letters_.Grow(std::min(features_.StatedLength(), kLargestReserved), 0);
    writer.CollectInto(letters_);
    capturing_ = true;
}

void TFeatureFastaSink::TakeFeature(const TRecordInfo& record, const TOpenSource& source,
                                    TChainWriter& writer, const TFeature& feature,
                                    std::uint64_t number) {
    if (!Wanted(record, feature)) return;
    if (!target_.SourceChecked()) {
        target_.OpenFor(source.File);
        target_.Attach(writer);
    }
    // The run may be discarding the letters of the record before; the header's entries are
    // written all the same.
    const bool discarding = writer.Discarding();
    writer.Discard(false);
    Reporting(record, feature, [&] { WriteProtein(writer, record, feature, number); });
    writer.Discard(discarding);
}

void TFeatureFastaSink::WriteProtein(TChainWriter& writer, const TRecordInfo& record,
                                     const TFeature& feature, std::uint64_t number) {
    if (!LocatedOnRecord(feature)) return;
    const std::string* translation = feature.Find("translation");
    if (translation == nullptr) {
        ++summary_.WithoutTranslation;
        return;
    }
    // No letters are read, but the record states its length.
    if (features_.StatedLength() > 0) {
        CheckLocation(location_, features_.StatedLength(), features_.Circular());
    }
    WriteEntry(writer, record.Id, feature, location_, number, feProtein, *translation);
}

bool TFeatureFastaSink::LocatedOnRecord(const TFeature& feature) {
    if (feature.Cut) throw ELocationError("its text is longer than is read of a feature");
    ParseLocation(feature.Location, location_);
    if (location_.Remote()) {
        ++summary_.Remote;
        return false;
    }
    return true;
}

template <typename TAction>
void TFeatureFastaSink::Reporting(const TRecordInfo& record, const TFeature& feature,
                                  TAction&& action) {
    try {
        action();
    } catch (const ELocationError& error) {
        ++summary_.Failed;
        if (report_) report_(record, feature, error.what());
    } catch (const ETranslationRule& error) {
        ++summary_.Failed;
        if (report_) report_(record, feature, error.what());
    }
}

void TFeatureFastaSink::EndRecord(TChainWriter& writer) {
    if (!capturing_) return;
    writer.EndCollecting();
    capturing_ = false;
    if (target_.IsOpen()) target_.Attach(writer);
    WriteFeatures(writer, letters_.Committed());
}

void TFeatureFastaSink::WriteFeatures(TChainWriter& writer, std::string_view letters) {
    const std::vector<TFeature>& features = features_.Features();
    for (std::size_t index = 0; index < features.size(); ++index) {
        const TFeature& feature = features[index];
        const std::uint64_t n = features_.Numbers()[index];
        if (!Wanted(record_, feature)) continue;
        Reporting(record_, feature, [&] {
            if (!LocatedOnRecord(feature)) return;
            const TLocation& location = location_;
            const std::string bases = LocationLetters(letters, location, features_.Circular());
            if (form_.Output == foCheck) {
                Check(feature, location, bases);
            } else if (form_.Output == foTranslations) {
                const TTranslationRules rules = TranslationRules(feature, location, letters.size());
                summary_.OutOfFrame += rules.OutOfFrame;
                WriteEntry(writer, recordId_, feature, location, n, feProtein,
                           Translate(bases, rules));
            } else {
                // A CDS among --features' keys is named as --cds names it, after its protein.
                const TFeatureEntry entry = form_.Output == foOtherBases && feature.Key != "CDS"
                                                ? feOtherBases
                                                : feCodingBases;
                WriteEntry(writer, recordId_, feature, location, n, entry, bases);
            }
        });
    }
}

void TFeatureFastaSink::Check(const TFeature& feature, const TLocation& location,
                              const std::string& bases) {
    const std::string* translation = feature.Find("translation");
    if (translation == nullptr) {
        ++summary_.WithoutTranslation;
        return;
    }
    const TTranslationRules rules = TranslationRules(feature, location, letters_.Size);
    summary_.OutOfFrame += rules.OutOfFrame;
    ++summary_.Checked;
    std::string made = Translate(bases, rules);
    std::string given = *translation;
    // Compared in one case: a record may write its protein's letters in either.
    RaiseLetters(given, given.data());
    RaiseLetters(made, made.data());
    if (made == given) return;
    if (SaysWhyItDiffers(feature, location, bases, rules.CodonStart)) {
        ++summary_.ExplainedDifferences;
        return;
    }
    ++summary_.Differences;
    // Where the two part first.
    const auto [made_at, given_at] =
        std::mismatch(made.begin(), made.end(), given.begin(), given.end());
    const auto at = static_cast<std::size_t>(made_at - made.begin());
    std::string message = "its /translation differs from the translation of its location";
    message += " from residue " + std::to_string(at + 1);
    message += " (" + std::to_string(given.size()) +
               (given.size() == 1 ? " residue" : " residues") + " given, " +
               std::to_string(made.size()) + " translated)";
    if (report_) report_(record_, feature, message);
}

void TFeatureFastaSink::WriteEntry(TChainWriter& writer, std::string_view record,
                                   const TFeature& feature, const TLocation& location,
                                   std::uint64_t number, TFeatureEntry entry,
                                   std::string_view letters) {
    if (!target_.IsOpen()) return;
    header_.assign(1, '>');
    AppendFeatureHeader(header_, record, feature, location, number, entry);
    // A value's control bytes would break the line.
    for (char& c : header_) c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    header_ += '\n';
    writer.BreakLines(0);
    writer.RaiseCase(false);
    writer.Append(header_);
    // The letters in lines of `width`, each ending in LF, written into the writer's room: a
    // protein of a stretch or less at once, longer ones a line at a time, a line longer than a
    // stretch in parts.
    const std::size_t asked = form_.Width.value_or(kNcbiFeatureWidth);
    const std::size_t width = asked == 0 ? letters.size() : asked;
    const bool raise = !form_.KeepCase;
    const auto put = [raise](std::string_view part, char* out) {
        if (raise) {
            RaiseLetters(part, out);
        } else {
            std::memcpy(out, part.data(), part.size());
        }
        return out + part.size();
    };
    if (const std::size_t lines = letters.empty() ? 0 : (letters.size() - 1) / width + 1;
        lines > 0 && letters.size() + lines <= kEntryStretch) {
        char* out = writer.Reserve(letters.size() + lines);
        for (std::size_t at = 0; at < letters.size(); at += width) {
            out = put(letters.substr(at, width), out);
            *out++ = '\n';
        }
        writer.Commit(out);
        ++summary_.Entries;
        return;
    }
    for (std::size_t at = 0; at < letters.size();) {
        const std::size_t end = at + std::min(width, letters.size() - at);
        while (at < end) {
            const std::size_t part = std::min(end - at, kEntryStretch);
            char* out = put(letters.substr(at, part), writer.Reserve(part + 1));
            at += part;
            if (at == end) *out++ = '\n';
            writer.Commit(out);
        }
    }
    ++summary_.Entries;
}

void TFeatureFastaSink::EndSource(TChainWriter& writer) {
    target_.EndSource();
    if (target_.IsOpen()) writer.Flush();
}

void TFeatureFastaSink::EndAfterError(TChainWriter& writer) noexcept {
    target_.EndSource();
    if (capturing_) {
        // The letters of the record cut short are no entry.
        writer.EndCollecting();
        capturing_ = false;
    }
    if (target_.IsOpen()) SaveQuietly(writer);
}

void TFeatureFastaSink::EndAfterInterruption() noexcept {
    capturing_ = false;
    target_.Remove();
}
