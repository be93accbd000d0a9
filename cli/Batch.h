// The sources of one command line, run one after the other.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "ProgressDisplay.h"
#include "RecordSinks.h"
#include "SourceJob.h"
#include "WrittenTargets.h"

class TBatch {
  public:
    // Reports failures on `errors`; shows the progress there too when `showProgress` is set.
    TBatch(const TCommandLine& commandLine, std::FILE* errors, bool showProgress);

    // Runs every source in turn. A failing source is reported as "ravelind-extract: SOURCE:
    // MESSAGE", or "ravelind-extract: SOURCE -> TARGET: MESSAGE" when its target failed, and the
    // batch goes on. Returns whether every source succeeded.
    bool Run();

  private:
    // One source from its plan to its report; returns whether it succeeded.
    bool RunSource(std::size_t index);
    // Runs the job's source into the files its options ask for, counting in `summary`.
    void RunJob(const TSourceJob& job, TRunSummary& summary);
    // Takes `target` as the file the running source writes: the one to name when its run fails.
    // Throws when an earlier source of the batch wrote that file.
    void ClaimTarget(const TRunFile& target);
    // The name of a record's entry and file: its identifier, else STEM_N.
    std::string EntryId(const TRecordInfo& record) const;
    // After a run of all records that found some: how many ORIGIN lines it passed over.
    void ReportPassedOver(const std::string& sourceName, const TRunSummary& summary);
    void Report(std::string_view line);

    const TCommandLine& commandLine_;
    std::FILE* errors_;
    std::optional<TProgressDisplay> progress_;
    TWrittenTargets written_;
    // With --fasta and --output, the one FASTA file that every source's entries go to.
    std::optional<TFastaSink> sharedFasta_;
    std::string currentStem_;    // the running source's STEM
    std::string currentTarget_;  // the name of the target the running source writes
};
