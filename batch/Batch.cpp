// Running a batch of sources and reporting their failures.
#include "Batch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <variant>

#include "BatchSink.h"
#include "CompressedNames.h"
#include "ErrorMessages.h"
#include "Errors.h"
#include "MethodNames.h"
#include "RequestChecks.h"
#include "Translation.h"
#include "io/Deflaters.h"
#include "io/Inflaters.h"
#include "io/RunFileAccess.h"

namespace {

constexpr int kSucceededStatus = 0;
constexpr int kFailedStatus = 1;
// What a shell shows for a program that SIGPIPE ended.
constexpr int kPipeClosedStatus = 141;

// The size of a regular file, for the progress line.
std::optional<std::uint64_t> SizeOf(const TRunFile& source) {
    const std::optional<TFileIdentity> identity = IdentityOfRunFile(source);
    if (!identity || !identity->IsRegular) return std::nullopt;
    return static_cast<std::uint64_t>(identity->Size);
}

// How the entries of a FASTA file are written.
TFastaForm FastaFormOf(const TBatchRequest& request) {
    return {.Width = request.Width, .KeepCase = request.KeepCase};
}

// How the features of each record are written.
TFeatureForm FeatureFormOf(const TBatchRequest& request) {
    TFeatureForm form;
    form.Output = *request.Features;
    form.Keys = request.FeatureKeys;
    form.Width = request.Width;
    form.KeepCase = request.KeepCase;
    return form;
}

// How a report names a feature: its protein's or its locus's identifier, else its gene, and its
// location.
std::string FeatureNameOf(const TFeature& feature) {
    std::string name = feature.Key;
    for (const char* qualifier : {"protein_id", "locus_tag", "gene"}) {
        if (const std::string* value = feature.Find(qualifier); value != nullptr) {
            name += ' ';
            name += *value;
            break;
        }
    }
    return name;
}

// The format `target` is written in: the one its name says, gzip for standard output with
// --gzip.
TCompression CompressionOf(const TBatchRequest& request, const TRunFile& target) {
    if (const auto* named = std::get_if<TNamedFile>(&target)) {
        return CompressionNamedBy(named->Path);
    }
    return request.Gzip ? cpGzip : cpNone;
}

}  // namespace

TBatch::TBatch(const TBatchRequest& request, TBatchReporter& reporter)
    : request_(request), reporter_(reporter), inputs_(request) {
    CheckRequest(request);
    CheckPlannedTargets(request, inputs_);
    chosen_ = ChosenIdsOf(request);
    if (request.Sources.empty()) return;
    // Every job of a batch has the same kind of sink.
    if (const TSourceJob first = PlanJob(request, 0); first.Sink == skSharedFasta) {
        sharedTarget_ = first.Target;
        sharedFasta_.emplace(*sharedTarget_, FastaFormOf(request));
        if (const TCompression compression = CompressionOf(request, *sharedTarget_)) {
            sharedFasta_->CompressWith(MakeDeflater(compression));
        }
    } else if (first.Sink == skSharedFeatures) {
        sharedTarget_ = first.Target;
        MakeFeatureSink(sharedFeatures_, sharedTarget_);
    }
}

int TBatch::Run() {
    bool allSucceeded = true;
    for (std::size_t index = 0; index < request_.Sources.size(); ++index) {
        const TSourceOutcome outcome = RunSource(index);
        if (outcome == soPipeClosed) {
            reporter_.End();
            return kPipeClosedStatus;
        }
        if (outcome == soFailed) allSucceeded = false;
    }
    if (sharedFasta_ || sharedFeatures_) {
        try {
            if (sharedFasta_) sharedFasta_->Close();
            if (sharedFeatures_) sharedFeatures_->Close();
        } catch (const EInOutError& error) {
            // A file that failed once fails its close the same way (a compressor's last block
            // meets the same full disk): that failure was reported with its source.
            if (sharedTargetFailed_) return Finish(false);
            // Named as the last source's target, which was written last.
            Remember(SourceNameOf(request_.Sources.back()), TargetNameOf(*sharedTarget_));
            Report(rkFailure, SourceNameOf(request_.Sources.back()) + " -> " +
                                  TargetNameOf(*sharedTarget_) + ": " + ErrorMessage(error));
            allSucceeded = false;
        }
    }
    return Finish(allSucceeded);
}

int TBatch::Finish(bool allSucceeded) {
    reporter_.BeginLines();
    const std::string missing = std::string(": ") + _("no record of this ID in any source");
    std::string line;
    chosen_.ForEachMissing([&](std::string_view id) {
        line.assign(id).append(missing);
        Report(rkFailure, line);
        allSucceeded = false;
    });
    reporter_.EndLines();
    reporter_.End();
    return allSucceeded ? kSucceededStatus : kFailedStatus;
}

void TBatch::RunJob(const TSourceJob& job, TRunSummary& summary, std::string& targetName,
                    std::uint64_t& refused) {
    TRunSettings settings;
    settings.Method = request_.Method;
    settings.Parameters = request_.Parameters;
    settings.AllRecords = request_.AllRecords;
    settings.RecordCut = [this, &job](const TRecordInfo& record) {
        Report(
            rkFailure,
            job.SourceName + ": " +
                Format(_("record %s has no end marker (\"//\") before the next record; its chain "
                         "ends there"),
                       {EntryIdOf(job, record)}));
    };
    settings.Decompressor = MakeInflater;
    if (reporter_.FollowsProgress()) {
        settings.Progress = [this](std::uint64_t bytesRead) { reporter_.Progress(bytesRead); };
    }
    if (!chosen_.Empty()) {
        settings.Chooses = [this](const TRecordInfo& record) { return chosen_.Chooses(record); };
    }
    const auto runInto = [&](TRecordSink& sink) {
        TBatchSink batchSink(request_, inputs_, job, sink, written_, targetName, targetsWritten_,
                             [&](const std::string& id) {
                                 ++refused;
                                 Report(rkFailure,
                                        job.SourceName + " -> " + targetName + ": " +
                                            Format(_("record %s: its chain holds '>', ';' or a NUL "
                                                     "byte, which FASTA cannot carry; not written"),
                                                   {id}));
                             });
        RunExtraction(job.Source, batchSink, settings, summary);
    };
    switch (job.Sink) {
        case skFeatures:
        case skSharedFeatures:
        case skCheck: {
            if (job.Sink == skSharedFeatures) {
                if (!RunFeatures(job, *sharedFeatures_, settings, summary, targetName)) ++refused;
                break;
            }
            std::optional<TFeatureFastaSink> sink;
            MakeFeatureSink(sink, job.Target);
            if (!RunFeatures(job, *sink, settings, summary, targetName)) ++refused;
            sink->Close();
            break;
        }
        case skSharedFasta:
            runInto(*sharedFasta_);
            break;
        case skFasta: {
            TFastaSink sink(*job.Target, FastaFormOf(request_));
            if (const TCompression compression = CompressionOf(request_, *job.Target)) {
                sink.CompressWith(MakeDeflater(compression));
            }
            runInto(sink);
            sink.Close();
            break;
        }
        case skChainFile:
        case skRecordFiles: {
            TChainFilesSink sink(
                [&](const TRecordInfo& record, const TOpenSource& source) {
                    return TargetOf(job, record, source.Decompressed, written_);
                },
                job.Sink == skRecordFiles ? cfFileEachRecord : cfOneFile);
            // The names made from the records end in ".ptn"; only a fixed target can ask.
            if (job.Target) {
                if (const TCompression compression = CompressionOf(request_, *job.Target)) {
                    sink.CompressWith(MakeDeflater(compression));
                }
            }
            runInto(sink);
            break;
        }
    }
}

TBatch::TSourceOutcome TBatch::RunSource(std::size_t index) {
    std::string sourceName = SourceNameOf(request_.Sources[index]);
    std::string targetName;
    bool writesStandardOutput = false;
    TRunSummary summary;
    try {
        const TSourceJob job = PlanJob(request_, index);
        writesStandardOutput = WritesStandardOutput(job);
        if (reporter_.FollowsProgress()) {
            reporter_.BeginSource(index + 1, job.SourceName, SizeOf(job.Source));
        }
        std::uint64_t refused = 0;
        RunJob(job, summary, targetName, refused);
        ReportPassedOver(sourceName, summary);
        return summary.RecordsCut == 0 && refused == 0 ? soSucceeded : soFailed;
    } catch (const EInterrupted&) {
        // Ends the batch: the program ends by the signal.
        throw;
    } catch (const EInOutError& error) {
        if (error.Role() == frTarget && error.Code() == kBrokenPipe && writesStandardOutput) {
            return soPipeClosed;
        }
        if (error.Role() == frTarget && sharedFasta_) sharedTargetFailed_ = true;
        Remember(sourceName, targetName);
        Report(rkFailure,
               (error.Role() == frTarget ? sourceName + " -> " + targetName : sourceName) + ": " +
                   ErrorMessage(error));
    } catch (const ETargetTaken& error) {
        Remember(sourceName, targetName);
        Report(rkFailure, sourceName + " -> " + targetName + ": " + error.what());
    } catch (const std::bad_alloc& error) {
        Remember(sourceName, targetName);
        // "Out of memory" alone tells that nothing was created or changed.
        Report(rkFailure,
               sourceName + ": " +
                   (targetsWritten_
                        ? _("Out of memory after targets were written (they stay as written)")
                        : ErrorMessage(error)));
    } catch (const ESequenceSectionError& error) {
        Remember(sourceName, targetName);
        // Records of the layouts that only -m auto reads must not look like no records at all.
        const bool autoReads = error.Fault() == ESequenceSectionError::sfNoStartMarker &&
                               summary.LayoutMarkersPassedOver > 0;
        Report(rkFailure,
               sourceName + ": " +
                   (autoReads ? _("No sequence section found in the source. Its sections begin "
                                  "with an SQ line or an ORIGIN line with text; -m auto reads them")
                              : ErrorMessage(error)));
    } catch (const std::exception& error) {
        Remember(sourceName, targetName);
        Report(rkFailure, sourceName + ": " + ErrorMessage(error));
    }
    ReportPassedOver(sourceName, summary);
    return soFailed;
}

// Records of another layout, and records without a sequence section, must never go unnoticed.
void TBatch::ReportPassedOver(const std::string& sourceName, const TRunSummary& summary) {
    if (summary.Records == 0) return;
    if (request_.AllRecords && summary.PassedOverOrigins > 0) {
        const std::uint64_t count = summary.PassedOverOrigins;
        Report(
            rkNotice,
            sourceName + ": " +
                Format(::ngettext("%s ORIGIN line passed over (no start marker for -m %s; -m auto "
                                  "reads it)",
                                  "%s ORIGIN lines passed over (no start marker for -m %s; -m auto "
                                  "reads them)",
                                  count),
                       {std::to_string(count), MethodNameOf(request_.Method)}));
    }
    if (summary.RecordsWithoutSection > 0) {
        const std::uint64_t count = summary.RecordsWithoutSection;
        Report(rkNotice,
               sourceName + ": " +
                   Format(::ngettext("%s record without a sequence section skipped",
                                     "%s records without a sequence section skipped", count),
                          {std::to_string(count)}));
    }
}

void TBatch::MakeFeatureSink(std::optional<TFeatureFastaSink>& sink,
                             const std::optional<TRunFile>& target) {
    TFeatureForm form = FeatureFormOf(request_);
    if (!chosen_.Empty()) {
        form.Chooses = [this](const TRecordInfo&, const TFeature& feature) {
            if (recordChosen_) return true;
            constexpr std::array<const char*, 2> kNamingQualifiers = {"protein_id", "locus_tag"};
            return std::ranges::any_of(kNamingQualifiers, [&](const char* qualifier) {
                const std::string* name = feature.Find(qualifier);
                return name != nullptr && chosen_.ChoosesName(*name);
            });
        };
    }
    sink.emplace(
        features_, target, std::move(form),
        [this](const TRecordInfo& record, const TFeature& feature, const std::string& message) {
            Report(rkFailure, featureSourceName_ + ": " +
                                  Format(_("record %s: %s at %s: %s"),
                                         {std::string(record.Id), FeatureNameOf(feature),
                                          feature.Location, message}));
        });
    if (target) {
        if (const TCompression compression = CompressionOf(request_, *target)) {
            sink->CompressWith(MakeDeflater(compression));
        }
    }
}

bool TBatch::RunFeatures(const TSourceJob& job, TFeatureFastaSink& sink, TRunSettings& settings,
                         TRunSummary& summary, std::string& targetName) {
    featureSourceName_ = job.SourceName;
    settings.Features = &features_;
    features_.KeepOnly(request_.Features == foOtherBases ? request_.FeatureKeys
                                                         : std::vector<std::string>{"CDS"});
    if (!chosen_.Empty()) {
        // A record chosen by its identifier gives all its features; else a CDS (or a feature
        // of the keys asked for) is chosen by its /protein_id or /locus_tag.
        settings.Chooses = [this](const TRecordInfo& record) {
            recordChosen_ = chosen_.Chooses(record);
            bool chosen = recordChosen_;
            for (const TFeature& feature : features_.Features()) {
                for (const char* qualifier : {"protein_id", "locus_tag"}) {
                    if (const std::string* name = feature.Find(qualifier); name != nullptr) {
                        chosen = chosen_.ChoosesName(*name) || chosen;
                    }
                }
            }
            return chosen;
        };
    }
    const TFeatureSummary before = sink.Summary();
    if (job.Sink == skCheck) {
        RunExtraction(job.Source, sink, settings, summary);
    } else {
        TBatchSink batchSink(request_, inputs_, job, sink, written_, targetName, targetsWritten_,
                             [](const std::string&) {});
        RunExtraction(job.Source, batchSink, settings, summary);
    }
    const TFeatureSummary& after = sink.Summary();
    const auto notice = [&](std::uint64_t count, const char* text) {
        if (count == 0) return;
        Report(rkNotice, job.SourceName + ": " + Format(text, {std::to_string(count)}));
    };
    const std::uint64_t remote = after.Remote - before.Remote;
    notice(remote, ::ngettext("%s feature on another record passed over",
                              "%s features on other records passed over", remote));
    const std::uint64_t untranslated = after.WithoutTranslation - before.WithoutTranslation;
    notice(untranslated, ::ngettext("%s CDS without /translation passed over",
                                    "%s CDS without /translation passed over", untranslated));
    const std::uint64_t explained = after.ExplainedDifferences - before.ExplainedDifferences;
    notice(explained, ::ngettext("%s CDS whose /translation differs as the feature says it may "
                                 "(/exception, /pseudo, a partial codon)",
                                 "%s CDS whose /translation differs as the feature says they may "
                                 "(/exception, /pseudo, a partial codon)",
                                 explained));
    return after.Failed == before.Failed && after.Differences == before.Differences;
}

void TBatch::Remember(const std::string& sourceName, const std::string& targetName) {
    if (firstFailure_) return;
    try {
        firstFailure_ = TFailure{std::current_exception(), sourceName, targetName};
    } catch (const std::bad_alloc&) {
        // Without memory for the names the report still tells of the failure.
    }
}

void TBatch::Report(TReportKind kind, std::string_view line) { reporter_.Report(kind, line); }
