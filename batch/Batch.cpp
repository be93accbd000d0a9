// Running a batch of sources and reporting their failures.
#include "Batch.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "BatchSink.h"
#include "ErrorMessages.h"
#include "Errors.h"
#include "MethodNames.h"
#include "RequestChecks.h"
#include "Translation.h"
#include "io/Compression.h"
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
        return CompressionByName(named->Path);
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
        sharedCompression_ = CompressionOf(request, *sharedTarget_);
        sharedFasta_.emplace(*sharedTarget_, FastaFormOf(request));
        if (sharedCompression_ != cpNone)
            sharedFasta_->CompressWith(MakeDeflater(sharedCompression_));
    } else if (first.Sink == skSharedFeatures) {
        sharedTarget_ = first.Target;
        sharedCompression_ = CompressionOf(request, *sharedTarget_);
        MakeFeatureSink(nullptr, sharedFeatures_, sharedTarget_, sharedCompression_);
    }
}

int TBatch::Run() {
    const std::size_t threads = ThreadsFor(request_);
    if (threads > 1 && SourcesRunApart(request_)) return RunApart(threads);
    return RunInOrder();
}

int TBatch::RunInOrder() {
    bool allSucceeded = true;
    for (std::size_t index = 0; index < request_.Sources.size(); ++index) {
        TSourceState state;
        state.Index = index;
        state.Written = &written_;
        state.Features = &features_;
        const TSourceOutcome outcome = RunSource(state);
        targetsWritten_ = targetsWritten_ || state.TargetsWritten;
        sharedTargetFailed_ = sharedTargetFailed_ || state.SharedTargetFailed;
        TakeFailure(state);
        if (outcome == soInterrupted) std::rethrow_exception(state.Interruption);
        if (outcome == soPipeClosed) {
            reporter_.End();
            return kPipeClosedStatus;
        }
        if (outcome == soFailed) allSucceeded = false;
    }
    if (!CloseShared()) allSucceeded = false;
    return Finish(allSucceeded);
}

int TBatch::RunApart(std::size_t threads) {
    // Made as each source begins and dropped at its turn, so that a batch of many sources keeps
    // only those between the first not reported and the running ones; the lock guards the
    // pointers, which the progress line reads while sources begin.
    std::vector<std::unique_ptr<TSourceState>> states(request_.Sources.size());
    std::mutex statesLock;
    bool allSucceeded = true;
    bool pipeClosed = false;
    std::size_t shown = states.size();  // the source the progress line shows
    // The progress line shows the first source not reported, named as soon as it is that one,
    // so that the next redraw shows how far it has come.
    const auto show = [&](std::size_t index) {
        if (!reporter_.FollowsProgress() || shown == index || index >= states.size()) return;
        shown = index;
        const TSourceJob job = PlanJob(request_, index);
        reporter_.BeginSource(index + 1, job.SourceName, SizeOf(job.Source));
    };
    const auto task = [&](std::size_t index) {
        try {
            auto made = std::make_unique<TSourceState>();
            TSourceState& state = *made;
            state.Index = index;
            state.Apart = true;
            state.OwnFeatures.emplace();
            state.Features = &*state.OwnFeatures;
            // Its own record of its files: no other source can reach them.
            TWrittenTargets written;
            state.Written = &written;
            {
                const std::lock_guard guard(statesLock);
                states[index] = std::move(made);
            }
            state.Outcome = RunSource(state);
            state.Written = nullptr;
        } catch (const std::bad_alloc&) {
            // Reported at its turn, without a state.
        }
    };
    const auto release = [&](std::size_t index) {
        std::unique_ptr<TSourceState> owned;
        {
            const std::lock_guard guard(statesLock);
            owned = std::move(states[index]);
        }
        if (!owned) {
            reporter_.Report(rkFailure,
                             SourceNameOf(request_.Sources[index]) + ": " +
                                 (targetsWritten_ ? _("Out of memory after targets were written "
                                                      "(they stay as written)")
                                                  : ErrorMessage(std::bad_alloc())));
            allSucceeded = false;
            return true;
        }
        TSourceState& state = *owned;
        if (state.Outcome == soInterrupted) std::rethrow_exception(state.Interruption);
        const TSourceOutcome outcome = Release(state);
        show(index + 1);
        if (outcome == soPipeClosed) {
            pipeClosed = true;
            return false;
        }
        if (outcome == soFailed) allSucceeded = false;
        return true;
    };
    const auto waiting = [&](std::size_t index) {
        if (!reporter_.FollowsProgress()) return;
        show(index);
        const std::lock_guard guard(statesLock);
        if (const TSourceState* state = states[index].get()) {
            reporter_.Progress(state->BytesRead.load(std::memory_order_relaxed));
        }
    };
    try {
        RunSideBySide(states.size(), threads, task, release, waiting);
    } catch (const EInterrupted&) {
        if (sharedFasta_) sharedFasta_->EndAfterInterruption();
        if (sharedFeatures_) sharedFeatures_->EndAfterInterruption();
        throw;
    }
    if (pipeClosed) {
        reporter_.End();
        return kPipeClosedStatus;
    }
    if (!CloseShared()) allSucceeded = false;
    return Finish(allSucceeded);
}

TBatch::TSourceOutcome TBatch::Release(TSourceState& state) {
    for (TLine& line : state.Lines) {
        const bool afterWrites = targetsWritten_ || state.TargetsWritten;
        reporter_.Report(line.Kind, afterWrites && !line.TextAfterWrites.empty()
                                        ? line.TextAfterWrites
                                        : line.Text);
    }
    targetsWritten_ = targetsWritten_ || state.TargetsWritten;
    sharedTargetFailed_ = sharedTargetFailed_ || state.SharedTargetFailed;
    TSourceOutcome outcome = state.Outcome;
    // A source that began a record opens the shared file, even when it took its entry back.
    if (state.Spool && state.TargetsWritten) {
        const std::string sourceName = SourceNameOf(request_.Sources[state.Index]);
        const std::string targetName = TargetNameOf(*sharedTarget_);
        // The sources were checked against the shared file before any ran; what opens it here
        // is compared with no file.
        const TFileHandle against;
        try {
            const auto append = [&](std::string_view piece) {
                if (sharedFasta_) sharedFasta_->AppendWritten(piece, against);
                if (sharedFeatures_) sharedFeatures_->AppendWritten(piece, against);
            };
            append({});
            state.Spool->ForEachPiece(append);
        } catch (const EInOutError& error) {
            if (error.Code() == kBrokenPipe && WritesStandardOutput(PlanJob(request_, 0))) {
                return soPipeClosed;
            }
            // A failure reported while the source ran is the report of this one.
            if (!state.SharedTargetFailed) {
                sharedTargetFailed_ = true;
                Remember(state, sourceName, targetName);
                reporter_.Report(rkFailure,
                                 sourceName + " -> " + targetName + ": " + ErrorMessage(error));
            }
            outcome = soFailed;
        }
    }
    TakeFailure(state);
    return outcome;
}

bool TBatch::CloseShared() {
    if (!sharedFasta_ && !sharedFeatures_) return true;
    try {
        if (sharedFasta_) sharedFasta_->Close();
        if (sharedFeatures_) sharedFeatures_->Close();
    } catch (const EInOutError& error) {
        // A file that failed once fails its close the same way (a compressor's last block
        // meets the same full disk): that failure was reported with its source.
        if (sharedTargetFailed_) return false;
        // Named as the last source's target, which was written last.
        TSourceState state;
        Remember(state, SourceNameOf(request_.Sources.back()), TargetNameOf(*sharedTarget_));
        TakeFailure(state);
        reporter_.Report(rkFailure, SourceNameOf(request_.Sources.back()) + " -> " +
                                        TargetNameOf(*sharedTarget_) + ": " + ErrorMessage(error));
        return false;
    }
    return true;
}

int TBatch::Finish(bool allSucceeded) {
    const std::string missing = std::string(": ") + _("no record of this ID in any source");
    if (reporter_.ReportMissingIds(chosen_, missing)) allSucceeded = false;
    reporter_.End();
    return allSucceeded ? kSucceededStatus : kFailedStatus;
}

void TBatch::RunJob(TSourceState& state, const TSourceJob& job, TRunSummary& summary,
                    std::string& targetName, std::uint64_t& refused) {
    TRunSettings settings;
    settings.Method = request_.Method;
    settings.Parameters = request_.Parameters;
    settings.AllRecords = request_.AllRecords;
    settings.RecordCut = [this, &state, &job](const TRecordInfo& record) {
        Report(
            state, rkFailure,
            job.SourceName + ": " +
                Format(_("record %s has no end marker (\"//\") before the next record; its chain "
                         "ends there"),
                       {EntryIdOf(job, record)}));
    };
    settings.Decompressor = MakeInflater;
    if (state.Apart) {
        settings.Progress = [&state](std::uint64_t bytesRead) {
            state.BytesRead.store(bytesRead, std::memory_order_relaxed);
        };
    } else if (reporter_.FollowsProgress()) {
        settings.Progress = [this](std::uint64_t bytesRead) { reporter_.Progress(bytesRead); };
    }
    if (!chosen_.Empty()) {
        settings.Chooses = [this](const TRecordInfo& record) {
            const std::lock_guard guard(chosenLock_);
            return chosen_.Chooses(record);
        };
    }
    const auto runInto = [&](TRecordSink& sink) {
        TBatchSink batchSink(request_, inputs_, job, sink, *state.Written, targetName,
                             state.TargetsWritten, [&](const std::string& id) {
                                 ++refused;
                                 Report(state, rkFailure,
                                        job.SourceName + " -> " + targetName + ": " +
                                            Format(_("record %s: its chain holds '>', ';' or a NUL "
                                                     "byte, which FASTA cannot carry; not written"),
                                                   {id}));
                             });
        RunExtraction(job.Source, batchSink, settings, summary);
    };
    // Beside others, the entries of the shared file wait in a file beside it for their turn.
    if (state.Apart && (job.Sink == skSharedFasta || job.Sink == skSharedFeatures)) {
        std::string folder;
        if (const auto* named = std::get_if<TNamedFile>(&*job.Target)) {
            folder = std::filesystem::path(named->Path).parent_path().string();
        } else {
            const char* temporary = std::getenv("TMPDIR");
            folder = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
        }
        state.Spool.emplace(folder);
        if (job.Sink == skSharedFasta) {
            state.SpoolFasta.emplace(state.Spool->AsTarget(), FastaFormOf(request_));
            if (!TakesBackWritten(*job.Target, sharedCompression_ != cpNone)) {
                state.SpoolFasta->KeepPassedOn();
            }
        } else {
            MakeFeatureSink(&state, state.SpoolFeatures, state.Spool->AsTarget(), cpNone);
        }
    }
    switch (job.Sink) {
        case skFeatures:
        case skSharedFeatures:
        case skCheck: {
            if (job.Sink == skSharedFeatures) {
                TFeatureFastaSink& shared =
                    state.SpoolFeatures ? *state.SpoolFeatures : *sharedFeatures_;
                if (!RunFeatures(state, job, shared, settings, summary, targetName)) ++refused;
                if (state.SpoolFeatures) state.SpoolFeatures->Close();
                break;
            }
            std::optional<TFeatureFastaSink> sink;
            MakeFeatureSink(&state, sink, job.Target,
                            job.Target ? CompressionOf(request_, *job.Target) : cpNone);
            if (!RunFeatures(state, job, *sink, settings, summary, targetName)) ++refused;
            sink->Close();
            break;
        }
        case skSharedFasta:
            runInto(state.SpoolFasta ? *state.SpoolFasta : *sharedFasta_);
            if (state.SpoolFasta) state.SpoolFasta->Close();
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
                    return TargetOf(job, record, source.Decompressed, *state.Written);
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

TBatch::TSourceOutcome TBatch::RunSource(TSourceState& state) {
    std::string sourceName = SourceNameOf(request_.Sources[state.Index]);
    std::string targetName;
    bool writesStandardOutput = false;
    TRunSummary summary;
    try {
        const TSourceJob job = PlanJob(request_, state.Index);
        writesStandardOutput = WritesStandardOutput(job);
        if (!state.Apart && reporter_.FollowsProgress()) {
            reporter_.BeginSource(state.Index + 1, job.SourceName, SizeOf(job.Source));
        }
        std::uint64_t refused = 0;
        RunJob(state, job, summary, targetName, refused);
        ReportPassedOver(state, sourceName, summary);
        return summary.RecordsCut == 0 && refused == 0 ? soSucceeded : soFailed;
    } catch (const EInterrupted&) {
        // Ends the batch: the program ends by the signal.
        state.Interruption = std::current_exception();
        return soInterrupted;
    } catch (const EInOutError& error) {
        if (error.Role() == frTarget && error.Code() == kBrokenPipe && writesStandardOutput) {
            return soPipeClosed;
        }
        if (error.Role() == frTarget && (sharedFasta_ || sharedFeatures_)) {
            state.SharedTargetFailed = true;
        }
        Remember(state, sourceName, targetName);
        Report(state, rkFailure,
               (error.Role() == frTarget ? sourceName + " -> " + targetName : sourceName) + ": " +
                   ErrorMessage(error));
    } catch (const ETargetTaken& error) {
        Remember(state, sourceName, targetName);
        Report(state, rkFailure, sourceName + " -> " + targetName + ": " + error.what());
    } catch (const std::bad_alloc& error) {
        Remember(state, sourceName, targetName);
        // "Out of memory" alone tells that nothing was created or changed.
        Report(state, rkFailure, sourceName + ": " + ErrorMessage(error),
               sourceName + ": " +
                   _("Out of memory after targets were written (they stay as written)"));
    } catch (const ESequenceSectionError& error) {
        Remember(state, sourceName, targetName);
        // Records of the layouts that only -m auto reads must not look like no records at all.
        const bool autoReads = error.Fault() == ESequenceSectionError::sfNoStartMarker &&
                               summary.LayoutMarkersPassedOver > 0;
        Report(state, rkFailure,
               sourceName + ": " +
                   (autoReads ? _("No sequence section found in the source. Its sections begin "
                                  "with an SQ line or an ORIGIN line with text; -m auto reads them")
                              : ErrorMessage(error)));
    } catch (const std::exception& error) {
        Remember(state, sourceName, targetName);
        Report(state, rkFailure, sourceName + ": " + ErrorMessage(error));
    }
    ReportPassedOver(state, sourceName, summary);
    return soFailed;
}

// Records of another layout, and records without a sequence section, must never go unnoticed.
void TBatch::ReportPassedOver(TSourceState& state, const std::string& sourceName,
                              const TRunSummary& summary) {
    if (summary.Records == 0) return;
    if (request_.AllRecords && summary.PassedOverOrigins > 0) {
        const std::uint64_t count = summary.PassedOverOrigins;
        Report(
            state, rkNotice,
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
        Report(state, rkNotice,
               sourceName + ": " +
                   Format(::ngettext("%s record without a sequence section skipped",
                                     "%s records without a sequence section skipped", count),
                          {std::to_string(count)}));
    }
}

void TBatch::MakeFeatureSink(TSourceState* owner, std::optional<TFeatureFastaSink>& sink,
                             const std::optional<TRunFile>& target, TCompression compression) {
    TFeatureForm form = FeatureFormOf(request_);
    // The shared sink, made before any source runs (no owner), serves every source in turn: its
    // reports and choices go to the running source's state, which RunFeatures names.
    if (!chosen_.Empty()) {
        form.Chooses = [this](const TRecordInfo& record, const TFeature& feature) {
            const std::lock_guard guard(chosenLock_);
            if (chosen_.Chooses(record)) return true;
            constexpr std::array<const char*, 2> kNamingQualifiers = {"protein_id", "locus_tag"};
            return std::ranges::any_of(kNamingQualifiers, [&](const char* qualifier) {
                const std::string* name = feature.Find(qualifier);
                return name != nullptr && chosen_.ChoosesName(*name);
            });
        };
    }
    sink.emplace(owner != nullptr ? *owner->Features : features_, target, std::move(form),
                 [this, owner](const TRecordInfo& record, const TFeature& feature,
                               const std::string& message) {
                     TSourceState& running = owner != nullptr ? *owner : *runningFeatures_;
                     Report(running, rkFailure,
                            SourceNameOf(request_.Sources[running.Index]) + ": " +
                                Format(_("record %s: %s at %s: %s"),
                                       {std::string(record.Id), FeatureNameOf(feature),
                                        feature.Location, message}));
                 });
    if (compression != cpNone) sink->CompressWith(MakeDeflater(compression));
}

bool TBatch::RunFeatures(TSourceState& state, const TSourceJob& job, TFeatureFastaSink& sink,
                         TRunSettings& settings, TRunSummary& summary, std::string& targetName) {
    if (!state.Apart) runningFeatures_ = &state;
    TRecordFeatures& features = *state.Features;
    settings.Features = &features;
    features.KeepOnly(request_.Features == foOtherBases ? request_.FeatureKeys
                                                        : std::vector<std::string>{"CDS"});
    features.KeepQualifiers(QualifiersRead());
    if (!chosen_.Empty()) {
        // A record chosen by its identifier gives all its features; else a CDS (or a feature
        // of the keys asked for) is chosen by its /protein_id or /locus_tag.
        settings.Chooses = [this, &features](const TRecordInfo& record) {
            const std::lock_guard guard(chosenLock_);
            bool chosen = chosen_.Chooses(record);
            for (const TFeature& feature : features.Features()) {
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
        TBatchSink batchSink(request_, inputs_, job, sink, *state.Written, targetName,
                             state.TargetsWritten, [](const std::string&) {});
        RunExtraction(job.Source, batchSink, settings, summary);
    }
    const TFeatureSummary& after = sink.Summary();
    const auto notice = [&](std::uint64_t count, const char* text) {
        if (count == 0) return;
        Report(state, rkNotice, job.SourceName + ": " + Format(text, {std::to_string(count)}));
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
    const std::uint64_t outOfFrame = after.OutOfFrame - before.OutOfFrame;
    notice(outOfFrame, ::ngettext("%s /transl_except out of its CDS's reading frame not applied",
                                  "%s /transl_except out of their CDS's reading frame not applied",
                                  outOfFrame));
    return after.Failed == before.Failed && after.Differences == before.Differences;
}

void TBatch::Remember(TSourceState& state, const std::string& sourceName,
                      const std::string& targetName) {
    if (state.Failure) return;
    try {
        state.Failure = TFailure{std::current_exception(), sourceName, targetName};
    } catch (const std::bad_alloc&) {
        // Without memory for the names the report still tells of the failure.
    }
}

void TBatch::TakeFailure(TSourceState& state) {
    if (!firstFailure_ && state.Failure) firstFailure_ = std::move(state.Failure);
    state.Failure.reset();
}

void TBatch::Report(TSourceState& state, TReportKind kind, std::string line,
                    std::string lineAfterWrites) {
    if (state.Apart) {
        state.Lines.push_back({kind, std::move(line), std::move(lineAfterWrites)});
        return;
    }
    const bool afterWrites = targetsWritten_ || state.TargetsWritten;
    reporter_.Report(kind, afterWrites && !lineAfterWrites.empty() ? lineAfterWrites : line);
}
