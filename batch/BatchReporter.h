// Where a batch tells what happens: each front end supplies its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class TChosenIds;

// What a line of the report tells.
enum TReportKind {
    rkFailure,  // a source, a target or a chosen identifier failed: the batch's status is 1
    rkNotice,   // records passed over, which must not go unnoticed, yet are no failure
};

class TBatchReporter {
  public:
    virtual ~TBatchReporter() = default;

    // One line, in the user's language, without the program's name and without a line end:
    // "SOURCE: MESSAGE", "SOURCE -> TARGET: MESSAGE" or "ID: MESSAGE".
    virtual void Report(TReportKind kind, std::string_view line) = 0;

    // Whether BeginSource and Progress are worth calling: the run then counts its bytes read.
    virtual bool FollowsProgress() const { return false; }
    // The source numbered `number` (from 1) begins; `size` is known for a regular file.
    virtual void BeginSource(std::size_t /*number*/, std::string_view /*name*/,
                             std::optional<std::uint64_t> /*size*/) {}
    // How many bytes of the current source have been read.
    virtual void Progress(std::uint64_t /*bytesRead*/) {}
    // The lines reported between BeginLines and EndLines come together, one after the other
    // (the IDs no record had, which may be a million): a front end may hold them and write
    // them out in large pieces.
    virtual void BeginLines() {}
    virtual void EndLines() {}
    // A failure line "ID: MESSAGE" for each identifier of `ids` that no record had, in the set's
    // order, `message` being ": MESSAGE"; returns whether there was one. By default each line
    // is reported between BeginLines and EndLines; a front end may make them its own way.
    virtual bool ReportMissingIds(TChosenIds& ids, std::string_view message);
    // The batch has ended, by any way.
    virtual void End() {}
};
