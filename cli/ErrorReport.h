// The batch's report on standard error, each line after the program's name, with the progress
// line of a terminal between them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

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
    void BeginLines() override;
    void EndLines() override;
    // From this many identifiers in the set on, their lines are made on several threads, each
    // a part of the set at a time, and written in the set's order.
    static constexpr std::size_t kIdsOnThreads = 4096;
    bool ReportMissingIds(TChosenIds& ids, std::string_view message) override;
    void End() override;

  private:
    // Writes out the lines held, in one write.
    void WriteHeld();

    std::FILE* errors_;
    // Between BeginLines and EndLines the lines are held, and written out a piece at a time:
    // a million of them in a few hundred writes instead of a million.
    bool holding_ = false;
    std::unique_ptr<char[]> held_;  // room for the lines held, made at the first BeginLines
    std::size_t heldSize_ = 0;
    std::optional<TProgressDisplay> progress_;
};
