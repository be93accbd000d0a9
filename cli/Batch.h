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
    // Takes `target` as the one a record goes to: checked against what the batch has written,
    // and the one to name when the run fails. Throws when an earlier source wrote it.
    std::string ClaimTarget(std::string target);
    // The entry name of a record: its identifier, else STEM_N.
    static std::string IdOf(const TSourceJob& job, const TRecordInfo& record);
    void Report(std::string_view line);

    const TCommandLine& commandLine_;
    std::FILE* errors_;
    std::optional<TProgressDisplay> progress_;
    TWrittenTargets written_;
    // With --fasta and --output, the one FASTA file that every source's entries go to.
    std::optional<TFastaSink> sharedFasta_;
    std::string currentTarget_;  // the name of the target the running source writes
};
