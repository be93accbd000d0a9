// The sources of one request, run one after the other.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "BatchInputs.h"
#include "BatchReporter.h"
#include "BatchRequest.h"
#include "ChosenIds.h"
#include "SourceJob.h"
#include "WrittenTargets.h"
#include "features/RecordFeatures.h"
#include "run/ExtractionRun.h"
#include "run/FeatureSinks.h"
#include "run/RecordSinks.h"

class TBatch {
  public:
    // Checks the request (CheckRequest) and its plan, and reads the identifiers of its ID files;
    // throws EUsageError for a request that cannot be run as asked, before any target is opened.
    // Reports to `reporter`, which must outlive the batch.
    TBatch(const TBatchRequest& request, TBatchReporter& reporter);

    // Runs every source in turn. A failing source is reported as "SOURCE: MESSAGE", or "SOURCE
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
    enum TSourceOutcome { soSucceeded, soFailed, soPipeClosed };

    // Names the chosen identifiers no record had, and ends the report; returns the status.
    int Finish(bool allSucceeded);
    // One source from its plan to its report.
    TSourceOutcome RunSource(std::size_t index);
    // Runs the job's source into the sink its plan names, counting in `summary`; `targetName`
    // is set to the name of each target before it is opened, and `refused` counts the FASTA entries
    // refused.
    void RunJob(const TSourceJob& job, TRunSummary& summary, std::string& targetName,
                std::uint64_t& refused);
    // After a run of all records that found some: how many ORIGIN lines it passed over.
    void ReportPassedOver(const std::string& sourceName, const TRunSummary& summary);
    // The features of a source run into `sink`, and what they came to; returns whether none
    // failed.
    bool RunFeatures(const TSourceJob& job, TFeatureFastaSink& sink, TRunSettings& settings,
                     TRunSummary& summary, std::string& targetName);
    // A sink of features into `target`, its failures reported.
    void MakeFeatureSink(std::optional<TFeatureFastaSink>& sink,
                         const std::optional<TRunFile>& target);
    void Report(TReportKind kind, std::string_view line);
    // Keeps the error being handled as the first failure, unless there was one before it; never
    // throws.
    void Remember(const std::string& sourceName, const std::string& targetName);

    const TBatchRequest& request_;
    TBatchReporter& reporter_;
    TBatchInputs inputs_;
    TWrittenTargets written_;
    TChosenIds chosen_;  // empty: every record
    // With --fasta and --output, the one FASTA file that every source's entries go to.
    std::optional<TRunFile> sharedTarget_;
    std::optional<TFastaSink> sharedFasta_;
    // The features of the record being read, and the one FASTA file of every source's features.
    TRecordFeatures features_;
    std::optional<TFeatureFastaSink> sharedFeatures_;
    std::string featureSourceName_;  // the source whose features are being written
    bool recordChosen_ = false;      // the running record is chosen by its own identifier
    std::optional<TFailure> firstFailure_;
    bool targetsWritten_ = false;      // some source has begun to write a target
    bool sharedTargetFailed_ = false;  // a failure of the shared FASTA file has been reported
};
