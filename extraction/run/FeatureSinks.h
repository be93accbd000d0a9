// The features of every record as FASTA entries in the layouts of NCBI's genome downloads: the
// proteins of its CDS, their bases, the bases of other features, or the check of each CDS's
// /translation against its location, which writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/FeatureHeaders.h"
#include "features/RecordFeatures.h"
#include "io/ChainWriter.h"
#include "io/Deflater.h"
#include "io/FileHandle.h"
#include "io/RunFile.h"
#include "run/RecordSinks.h"
#include "run/SinkTarget.h"

enum TFeatureOutput {
    foProteins,      // each CDS's /translation; needs no sequence
    foTranslations,  // each CDS translated from its location
    foCodingBases,   // each CDS's bases
    foOtherBases,    // the bases of the features of the keys asked for
    foCheck,         // each CDS's /translation against the translation of its location
};

struct TFeatureForm {
    TFeatureOutput Output = foProteins;
    std::vector<std::string> Keys;  // foOtherBases: the keys written
    // Letters a line (0: an entry on one line); none: 80, as NCBI's genome downloads.
    std::optional<std::size_t> Width;
    bool KeepCase = false;  // else the letters in upper case
    // Where given, only the features it says yes to are written or checked.
    std::function<bool(const TRecordInfo& record, const TFeature& feature)> Chooses;
};

// What the features of a run came to, beyond the entries.
struct TFeatureSummary {
    std::uint64_t Entries = 0;
    std::uint64_t Remote = 0;                // on another record: passed over
    std::uint64_t Failed = 0;                // reported: a location or qualifier in error
    std::uint64_t WithoutTranslation = 0;    // foProteins, foCheck: a CDS without /translation
    std::uint64_t Checked = 0;               // foCheck: translations compared
    std::uint64_t Differences = 0;           // reported: differs, and the feature says not why
    std::uint64_t ExplainedDifferences = 0;  // differs as /exception, /pseudo... say it may
    std::uint64_t OutOfFrame = 0;            // /transl_except out of the reading frame, not applied
};

// The qualifiers that the entries, the translations and the checks read, and that name a
// feature (/protein_id, /locus_tag, /gene): the others need not be kept.
const std::vector<std::string>& QualifiersRead();

// Told of a feature that failed, or whose /translation differs unexplained.
using TFeatureReport = std::function<void(const TRecordInfo& record, const TFeature& feature,
                                          const std::string& message)>;

// The entries go to `target` (none for foCheck), opened when the first record begins and
// closed by Close, as a FASTA sink's are. The proteins are written as each CDS is read, the file
// opened at the first; the other outputs need the letters of a record, kept in memory between
// its start marker and its end.
class TFeatureFastaSink final : public TRecordSink {
  public:
    TFeatureFastaSink(TRecordFeatures& features, std::optional<TRunFile> target, TFeatureForm form,
                      TFeatureReport report);
    TFeatureFastaSink(const TFeatureFastaSink&) = delete;
    TFeatureFastaSink& operator=(const TFeatureFastaSink&) = delete;

    void BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                     TChainWriter& writer) override;
    void EndRecord(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override;
    void EndAfterError(TChainWriter& writer) noexcept override;
    void EndAfterInterruption() noexcept override;

    // Closes the FASTA file, when it was opened. Throws EInOutError.
    void Close() { target_.Close(); }
    void CompressWith(std::unique_ptr<TDeflater> deflater) {
        target_.CompressWith(std::move(deflater));
    }
    // Appends entries written elsewhere in this sink's form, as they stand, opening the file as
    // a record's beginning would (against `source`). Throws EInOutError.
    void AppendWritten(std::string_view entries, const TFileHandle& source) {
        target_.AppendWritten(entries, source);
    }

    const TFeatureSummary& Summary() const noexcept { return summary_; }

    bool TakesFeaturesAsRead() const noexcept override { return form_.Output == foProteins; }
    void TakeFeature(const TRecordInfo& record, const TOpenSource& source, TChainWriter& writer,
                     const TFeature& feature, std::uint64_t number) override;

  private:
    // A CDS's /translation as its entry.
    void WriteProtein(TChainWriter& writer, const TRecordInfo& record, const TFeature& feature,
                      std::uint64_t number);
    // Parses the feature's location into location_; false, counted, where it lies on another
    // record. Throws ELocationError.
    bool LocatedOnRecord(const TFeature& feature);
    // The record's features written (or checked) one by one from its letters.
    void WriteFeatures(TChainWriter& writer, std::string_view letters);
    void WriteEntry(TChainWriter& writer, std::string_view record, const TFeature& feature,
                    const TLocation& location, std::uint64_t number, TFeatureEntry entry,
                    std::string_view letters);
    void Check(const TFeature& feature, const TLocation& location, const std::string& bases);
    bool Wanted(const TRecordInfo& record, const TFeature& feature) const;
    // Does `action`; a feature it finds in error is counted and reported.
    template <typename TAction>
    void Reporting(const TRecordInfo& record, const TFeature& feature, TAction&& action);

    TRecordFeatures& features_;
    // Still open (after an error) when the sink goes, it is closed quietly.
    TSinkTarget target_;
    TFeatureForm form_;
    TFeatureReport report_;
    TFeatureSummary summary_;
    // The running record: what BeginRecord was told, and its letters.
    std::string recordId_;
    std::string accession_;
    std::string entryName_;
    TRecordInfo record_;
    TChainMemory letters_;
    // Used again from entry to entry.
    TLocation location_;
    std::string header_;
    bool capturing_ = false;
};
