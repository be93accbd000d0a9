// The batch's report on standard error, each line after the program's name, with the progress
// line of a terminal between them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

#include "BatchReporter.h"
#include "ProgressDisplay.h"

class TErrorReport final : public TBatchReporter {
  public:
    // Writes to `errors`; shows the progress of `sourceCount` sources there too when
    // `showProgress` is set.
    TErrorReport(std::FILE* errors, std::size_t sourceCount, bool showProgress);

    void Report(TReportKind kind, std::string_view line) override;
    bool FollowsProgress() const override { return progress_.has_value(); }
    void BeginSource(std::size_t number, std::string_view name,
                     std::optional<std::uint64_t> size) override;
    void Progress(std::uint64_t bytesRead) override;
    void End() override;

  private:
    std::FILE* errors_;
    std::optional<TProgressDisplay> progress_;
};
