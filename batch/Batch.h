// The sources of one request, run one after the other or side by side.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchInputs.h"
#include "BatchReporter.h"
#include "BatchRequest.h"
#include "ChosenIds.h"
#include "ParallelSources.h"
#include "SourceJob.h"
#include "WrittenTargets.h"
#include "features/RecordFeatures.h"
#include "io/Compression.h"
#include "run/ExtractionRun.h"
#include "run/FeatureSinks.h"
#include "run/RecordSinks.h"

class TBatch {
  public:
    // Checks the request (CheckRequest) and its plan, and reads the identifiers of its ID files;
    // throws EUsageError for a request that cannot be run as asked, before any target is opened.
    // Reports to `reporter`, which must outlive the batch.
    TBatch(const TBatchRequest& request, TBatchReporter& reporter);

    // Runs every source in turn (or up to the request's Jobs at once, where SourcesRunApart
    // allows, with the same files, report and status). A failing source is reported as "SOURCE:
    // MESSAGE", or "SOURCE
    // -> TARGET: MESSAGE" when its target failed, and the batch goes on; standard output whose
    // reader has gone ends it at once, without a word, as the other programs of a pipeline end.
    // Then each chosen identifier that no record had is named, as "ID: no record of this ID in
    // any source". Returns the exit status: 0 when every source succeeded and every chosen
    // identifier was found, 1 otherwise, 141 (128 + SIGPIPE) after the closed pipe.
    int Run();

    // The first error that ended a source's run, as it was thrown, with the names of the source
    // and of the target it was writing, for callers that report errors as objects rather than
    // lines (the Python package). None when no run ended with an error (a failure can still be
    // a record cut short, which only its report tells of).
    struct TFailure {
        std::exception_ptr Error;
        std::string SourceName;
        std::string TargetName;
    };
    const std::optional<TFailure>& FirstFailure() const noexcept { return firstFailure_; }

  private:
    enum TSourceOutcome { soSucceeded, soFailed, soPipeClosed, soInterrupted };

    // A line of a source's report, kept for its turn when sources run side by side.
    struct TLine {
        TReportKind Kind;
        std::string Text;
        // Where set, the line's words once a target of this source or one before it has been
        // begun.
        std::string TextAfterWrites;
    };

    // What one source's run keeps of its own.
    struct TSourceState {
        std::size_t Index = 0;
        TWrittenTargets* Written = nullptr;  // the batch's record, or its own beside others
        TRecordFeatures* Features = nullptr;
        std::optional<TRecordFeatures> OwnFeatures;
        bool TargetsWritten = false;  // it has begun to write a target
        bool SharedTargetFailed = false;
        bool Apart = false;  // beside others: its lines wait in Lines for its turn
        std::vector<TLine> Lines;
        std::optional<TFailure> Failure;
        // Beside others, its entries of the shared FASTA file wait in a file of its own.
        std::optional<TSpoolFile> Spool;
        std::optional<TFastaSink> SpoolFasta;
        std::optional<TFeatureFastaSink> SpoolFeatures;
        TSourceOutcome Outcome = soSucceeded;
        std::exception_ptr Interruption;
        std::atomic<std::uint64_t> BytesRead{0};
    };

    // The sources one after the other, and side by side on `threads` threads.
    int RunInOrder();
    int RunApart(std::size_t threads);
    // Ends the shared FASTA file (or the file of every source's features); returns whether that
    // succeeded.
    bool CloseShared();
    // Names the chosen identifiers no record had, and ends the report; returns the status.
    int Finish(bool allSucceeded);
    // One source from its plan to its report.
    TSourceOutcome RunSource(TSourceState& state);
    // Beside others: its report, then its entries copied into the shared file.
    TSourceOutcome Release(TSourceState& state);
    // Runs the job's source into the sink its plan names, counting in `summary`; `targetName`
    // is set to the name of each target before it is opened, and `refused` counts the FASTA entries
    // refused.
    void RunJob(TSourceState& state, const TSourceJob& job, TRunSummary& summary,
                std::string& targetName, std::uint64_t& refused);
    // After a run of all records that found some: how many ORIGIN lines it passed over.
    void ReportPassedOver(TSourceState& state, const std::string& sourceName,
                          const TRunSummary& summary);
    // The features of a source run into `sink`, and what they came to; returns whether none
    // failed.
    bool RunFeatures(TSourceState& state, const TSourceJob& job, TFeatureFastaSink& sink,
                     TRunSettings& settings, TRunSummary& summary, std::string& targetName);
    // A sink of the features of `owner` (none: of each source in turn) into `target`, its
    // failures reported.
    void MakeFeatureSink(TSourceState* owner, std::optional<TFeatureFastaSink>& sink,
                         const std::optional<TRunFile>& target, TCompression compression);
    void Report(TSourceState& state, TReportKind kind, std::string line,
                std::string lineAfterWrites = {});
    // Keeps the error being handled as the source's failure, unless it had one before; never
    // throws.
    void Remember(TSourceState& state, const std::string& sourceName,
                  const std::string& targetName);
    // The source's failure as the batch's first, unless there was one before.
    void TakeFailure(TSourceState& state);

    const TBatchRequest& request_;
    TBatchReporter& reporter_;
    TBatchInputs inputs_;
    TWrittenTargets written_;
    TChosenIds chosen_;  // empty: every record
    // Sources side by side ask for the chosen identifiers one at a time.
    std::mutex chosenLock_;
    // With --fasta and --output, the one FASTA file that every source's entries go to.
    std::optional<TRunFile> sharedTarget_;
    TCompression sharedCompression_ = cpNone;
    std::optional<TFastaSink> sharedFasta_;
    // The features of the record being read, and the one FASTA file of every source's features.
    TRecordFeatures features_;
    std::optional<TFeatureFastaSink> sharedFeatures_;
    TSourceState* runningFeatures_ = nullptr;  // the source whose features the shared sink takes
    std::optional<TFailure> firstFailure_;
    bool targetsWritten_ = false;      // some source has begun to write a target
    bool sharedTargetFailed_ = false;  // a failure of the shared FASTA file has been reported
};
