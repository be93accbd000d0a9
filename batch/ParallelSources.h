// Sources of a batch run side by side, each on a thread of its own, their outcomes taken in the
// sources' order: what makes that end as a run one after the other ends.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "BatchRequest.h"
#include "io/FileHandle.h"
#include "io/RunFile.h"

// The threads `request.Jobs` asks for (0: one a processor), at most one a source.
std::size_t ThreadsFor(const TBatchRequest& request);

// Whether the sources of `request` can run side by side and leave every file as they would one
// after the other. They cannot where two of them may reach one target: names that meet in one
// folder (in either case of letters, which some folders do not tell apart; for files a record,
// one source's STEM. beginning the other's), or a name of a target that exists as a symbolic
// link, as a file of several names or as no regular file, since another name may lead there.
// Which source wrote a file first decides which one is refused, so such a batch runs in order.
// A shared FASTA file takes every source's entries by design, and is written in order anyway.
bool SourcesRunApart(const TBatchRequest& request);

// A file without a name beside a target, which holds a source's entries until the entries of the
// sources before it are written: it vanishes when it is closed, on every way out of the program.
class TSpoolFile {
  public:
    // Made in `folder` (the target's; "" for the current folder), or, where that cannot be, in
    // the folder for temporary files. Throws EInOutError, marked as the target's.
    explicit TSpoolFile(const std::string& folder);

    // As a run's target: written where it stands.
    TRunFile AsTarget() const { return TOpenDescriptor{file_.Descriptor()}; }
    const TFileHandle& File() const noexcept { return file_; }

    // Hands what was written into it to `take`, from its beginning, in pieces of at most 1 MiB.
    // Throws EInOutError for a failed read, EInterrupted when the runs were asked to stop.
    void ForEachPiece(const std::function<void(std::string_view piece)>& take) const;

  private:
    TFileHandle file_;
};

// Whether a FASTA file written into `target` can take back what it was given (a regular file that
// is not compressed): a file standing in for it must do the same.
bool TakesBackWritten(const TRunFile& target, bool compressed);

// Runs the tasks 0 ... count - 1 on `threads` threads, each begun in order as a thread is free;
// `task` must not throw. `release` is called on the calling thread with each index in order,
// once that task has ended; it returns false to end the batch: no further task begins, the
// running ones are asked to stop (they end as interrupted), and the call returns once every
// thread has ended. A throw from `release` ends the batch the same way and is thrown on.
// `waiting` is called about ten times a second while the calling thread waits for a task.
// The threads stop at the calling thread's stop request (TStopScope) too, and at the process's.
void RunSideBySide(std::size_t count, std::size_t threads,
                   const std::function<void(std::size_t index)>& task,
                   const std::function<bool(std::size_t index)>& release,
                   const std::function<void(std::size_t index)>& waiting);
