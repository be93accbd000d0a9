// The sources of one command line, run one after the other.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>

#include "CommandLine.h"
#include "ProgressDisplay.h"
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
    void Report(std::string_view line);

    const TCommandLine& commandLine_;
    std::FILE* errors_;
    std::optional<TProgressDisplay> progress_;
    TWrittenTargets written_;
};
