// One source's run on a reading thread of its own, handing what it reads to Python in batches, so
// that Python pulls what the core pushes and an item (a record, a feature) costs no handover of
// its own. What a batch carries is the filler's business; how batches travel is this unit's.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "io/FileHandle.h"
#include "io/HandOff.h"
#include "run/ExtractionRun.h"
#include "run/RecordSinks.h"

// A batch is handed over when it holds its count of items or this many bytes of letters,
// whichever comes first, when the source ends, or when the reader would wait for data: a handover
// costs a wait on each side, so one an item would cost more than reading it. The count begins at
// one, so that the first item is seen at once, and doubles with each batch.
inline constexpr std::size_t kBatchItems = 4096;
inline constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

// Raised on the reading thread when the consumer has gone; never reaches Python.
class EStopped : public std::exception {};

// How the reading thread and its consumer pass batches between them: two batches take turns in
// a ring of the run's stages, one filled while the other is read, and the end of the run.
template <typename TBatch>
class TBatchHandoff {
  public:
    TBatchHandoff() noexcept : handOff_(2) {}

    // Reading side. The batch to fill next, once the consumer has read it; throws EStopped when
    // the consumer has gone.
    TBatch& Empty() {
        std::size_t slot = 0;
        if (!handOff_.AwaitEmpty(slot)) throw EStopped();
        return batches_[slot];
    }
    // Reading side. The batch handed out by Empty is full (or the last).
    void Fill() noexcept { handOff_.Filled(); }
    // Reading side. The run has ended, with `error` unless it succeeded.
    void Finish(std::exception_ptr error, const TRunSummary& summary) noexcept {
        error_ = std::move(error);
        summary_ = summary;
        handOff_.Stop();
    }
    bool StopRequested() const noexcept { return handOff_.Stopped(); }

    // Consuming side. Waits at most `patience` for the next filled batch. Returns it, or
    // nullptr once the run has ended and every batch has been taken; `waiting` is set when
    // neither came in time. The batch is the consumer's until it releases it: what it carries
    // may be taken out of it.
    TBatch* Take(std::chrono::milliseconds patience, bool& waiting) noexcept {
        std::size_t slot = 0;
        if (handOff_.AwaitFilled(slot, std::chrono::steady_clock::now() + patience, waiting)) {
            return &batches_[slot];
        }
        return nullptr;
    }
    // Consuming side. The batch taken last has been read.
    void Release() noexcept { handOff_.Emptied(); }
    void RequestStop() noexcept { handOff_.Stop(); }
    // After Take returned nullptr: how the run ended.
    std::exception_ptr Error() const noexcept { return error_; }
    const TRunSummary& Summary() const noexcept { return summary_; }

  private:
    // Stopped by either side: by the reading side once the run has ended (what it filled before
    // is still taken), by the consumer when it has gone.
    THandOff handOff_;
    std::array<TBatch, 2> batches_;
    // Written before the stop that ends the run, read after it.
    std::exception_ptr error_;
    TRunSummary summary_;
};

// Told by a source's reader before a read that would wait for data: what is read so far is
// handed over first, so that a pipe's reader sees each item as soon as its writer has sent it.
using TBeforeWait = std::function<void()>;

// The run's sink on the reading thread, filling the batches and handing each over.
class TBatchFiller : public TRecordSink {
  public:
    // The reader is about to wait for data: every item complete so far is handed over.
    virtual void HandOverReady() = 0;
    // What the filler needs of the run, added to `settings`; their Progress, the stream's own,
    // is to be called first by any Progress of the filler's.
    virtual void Prepare(TRunSettings& settings) = 0;
};

// What a stream consumer's look for the next item found.
enum TBatchNext { bnItem, bnEnd, bnWaiting };

// One source's run on its reading thread, filling batches of TBatch.
template <typename TBatch>
class TBatchStream {
  public:
    // Made on the reading thread, before the run.
    using TMakeFiller = std::function<std::unique_ptr<TBatchFiller>(TBatchHandoff<TBatch>&)>;

    // `held`, when open, is the descriptor that `source` names, kept open for the run.
    // `beforeWait` is set to what a reader of the source calls before it would wait.
    TBatchStream(TRunFile source, TRunSettings settings, TFileHandle held, TBeforeWait* beforeWait,
                 TMakeFiller makeFiller)
        : shared_(std::make_shared<TShared>()) {
        shared_->Held = std::move(held);
        // The progress after every read is where a run notices that nobody wants its items.
        settings.Progress = [shared = shared_.get()](std::uint64_t bytesRead) {
            shared->BytesRead.store(bytesRead);
            if (shared->Handoff.StopRequested()) throw EStopped();
        };
        reader_ = std::thread([shared = shared_, source = std::move(source),
                               settings = std::move(settings), beforeWait,
                               makeFiller = std::move(makeFiller)] {
            TRunSummary summary;
            try {
                const std::unique_ptr<TBatchFiller> filler = makeFiller(shared->Handoff);
                TRunSettings run = settings;
                filler->Prepare(run);
                if (beforeWait != nullptr) *beforeWait = [&filler] { filler->HandOverReady(); };
                try {
                    RunExtraction(source, *filler, run, summary);
                } catch (...) {
                    if (beforeWait != nullptr) *beforeWait = {};
                    throw;
                }
                if (beforeWait != nullptr) *beforeWait = {};
                shared->Handoff.Finish(nullptr, summary);
            } catch (const EStopped&) {
                shared->Handoff.Finish(nullptr, summary);
            } catch (...) {
                shared->Handoff.Finish(std::current_exception(), summary);
            }
        });
    }

    // Tells the reading thread to stop and leaves it to end by itself: it stops at its next read
    // or batch, but a read from a pipe may wait for the pipe.
    ~TBatchStream() {
        shared_->Handoff.RequestStop();
        reader_.detach();
    }
    TBatchStream(const TBatchStream&) = delete;
    TBatchStream& operator=(const TBatchStream&) = delete;

    // Lets the batch taken last go and waits at most `patience` for the next: nullptr with
    // `waiting` set when none has come by then, nullptr at the end of the source; throws what
    // the run threw. The batch is the consumer's until the next call or Release.
    TBatch* Next(std::chrono::milliseconds patience, bool& waiting) {
        Release();
        TBatch* batch = shared_->Handoff.Take(patience, waiting);
        if (batch != nullptr) {
            holding_ = true;
        } else if (!waiting) {
            if (const std::exception_ptr error = shared_->Handoff.Error()) {
                std::rethrow_exception(error);
            }
        }
        return batch;
    }
    // Lets the batch taken last go.
    void Release() noexcept {
        if (holding_) shared_->Handoff.Release();
        holding_ = false;
    }
    // After Next has come to the end: what the run found.
    const TRunSummary& Summary() const noexcept { return shared_->Handoff.Summary(); }
    // The bytes of the source (as stored) that the run has read so far.
    std::uint64_t BytesRead() const noexcept { return shared_->BytesRead.load(); }

  private:
    struct TShared {
        TBatchHandoff<TBatch> Handoff;
        std::atomic<std::uint64_t> BytesRead{0};
        TFileHandle Held;
    };

    std::shared_ptr<TShared> shared_;
    std::thread reader_;
    bool holding_ = false;  // a batch taken and not yet let go
};
