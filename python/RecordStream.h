// The records of one source, read by the core on a thread of their own and handed to Python in
// batches, so that Python pulls what the core pushes and a record costs no handover of its own.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/ChainWriter.h"
#include "io/FileHandle.h"
#include "io/HandOff.h"
#include "run/ExtractionRun.h"
#include "run/RecordLayout.h"

// What Python is told of a record beside its chain.
struct TRecordFields {
    std::uint64_t Number = 0;
    std::string_view Id;
    std::string_view Definition;
    TRecordLayout Layout = rlGenBank;
    std::string_view Accession;
    std::string_view EntryName;
    std::string_view Database;
    // The next record's first line ended its section: its chain is cut short.
    bool Cut = false;
};

// Consecutive records of a source: their chains lie one after the other in Letters, or, once
// they are too long to be held twice, in the batch's chain file, an anonymous memory file whose
// pages are given back as they are copied; their header texts lie one after the other in Texts,
// so that a record costs no allocation of its own.
struct TRecordBatch {
    // Where a text lies in Texts.
    struct TSpan {
        std::size_t Offset = 0;
        std::size_t Size = 0;
    };
    enum TText { btId, btDefinition, btAccession, btEntryName, btDatabase, btTexts };
    struct TEntry {
        std::uint64_t Number = 0;
        std::array<TSpan, btTexts> Texts;
        TRecordLayout Layout = rlGenBank;
        bool Cut = false;
        std::size_t Offset = 0;  // of its chain in Letters or the chain file
        std::size_t Size = 0;
    };

    // Kept from one batch to the next, so that its memory stays mapped and is written over.
    TChainMemory Letters;
    TFileHandle Chains;
    bool InFile = false;  // the chains are in the chain file, not in Letters
    std::vector<TEntry> Entries;
    std::string Texts;
    std::size_t Bytes = 0;  // of all chains
};

// Raised on the reading thread when the consumer has gone; never reaches Python.
class EStopped : public std::exception {};

// How the reading thread and its consumer pass batches between them: two batches take turns in
// a ring of the run's stages, one filled while the other is read, and the end of the run.
class TBatchHandoff {
  public:
    TBatchHandoff() noexcept : handOff_(2) {}

    // Reading side. The batch to fill next, once the consumer has read it; throws EStopped when
    // the consumer has gone.
    TRecordBatch& Empty();
    // Reading side. The batch handed out by Empty is full (or the last).
    void Fill() noexcept { handOff_.Filled(); }
    // Reading side. The run has ended, with `error` unless it succeeded.
    void Finish(std::exception_ptr error, const TRunSummary& summary) noexcept;
    bool StopRequested() const noexcept { return handOff_.Stopped(); }

    // Consuming side. Waits at most `patience` for the next filled batch. Returns it, or
    // nullptr once the run has ended and every batch has been taken; `waiting` is set when
    // neither came in time.
    const TRecordBatch* Take(std::chrono::milliseconds patience, bool& waiting) noexcept;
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
    std::array<TRecordBatch, 2> batches_;
    // Written before the stop that ends the run, read after it.
    std::exception_ptr error_;
    TRunSummary summary_;
};

// Told by a source's reader before a read that would wait for data: the records read so far are
// handed over first, so that a pipe's reader sees each record as soon as its writer has sent it.
using TBeforeWait = std::function<void()>;

// One source's run on its reading thread.
class TRecordStream {
  public:
    // `held`, when open, is the descriptor that `source` names, kept open for the run.
    // `beforeWait` is set to what a reader of the source calls before it would wait.
    TRecordStream(TRunFile source, TRunSettings settings, TFileHandle held,
                  TBeforeWait* beforeWait);
    // Tells the reading thread to stop and leaves it to end by itself: it stops at its next read
    // or batch, but a read from a pipe may wait for the pipe.
    ~TRecordStream();
    TRecordStream(const TRecordStream&) = delete;
    TRecordStream& operator=(const TRecordStream&) = delete;

    enum TNext { nsRecord, nsEnd, nsWaiting };
    // Waits at most `patience` for the next record: nsWaiting when it has not come by then,
    // nsEnd at the end of the source; throws what the run threw. A record's fields and chain
    // stay valid until the next call.
    TNext Next(std::chrono::milliseconds patience, const TRecordFields*& fields,
               std::string_view& chain);
    // The next record when the batch being read holds one, without a wait; else false.
    bool NextAtHand(const TRecordFields*& fields, std::string_view& chain) noexcept;
    // Gives the memory of a part of the last chain back once it has been copied: a long chain
    // is not held twice.
    void Forget(std::string_view copied) noexcept;
    // After Next returned nsEnd: what the run found.
    const TRunSummary& Summary() const noexcept { return shared_->Handoff.Summary(); }
    // The bytes of the source (as stored) that the run has read so far.
    std::uint64_t BytesRead() const noexcept { return shared_->BytesRead.load(); }

  private:
    struct TShared {
        TBatchHandoff Handoff;
        std::atomic<std::uint64_t> BytesRead{0};
        TFileHandle Held;
    };
    // Lets the batch just read go: its mapping stays unless it took a long chain.
    void Unmap() noexcept;

    std::shared_ptr<TShared> shared_;
    std::thread reader_;
    const TRecordBatch* batch_ = nullptr;  // being read
    TRecordFields fields_;                 // of its record handed out last
    std::size_t entry_ = 0;                // the next of its records
    const char* mapped_ = nullptr;         // its chain file, mapped
    // The chain files' mappings, kept from one batch to the next: a batch's chains are written
    // over the last ones', on the pages the mapping already shows.
    struct TMapping {
        const TRecordBatch* Batch = nullptr;
        void* Address = nullptr;
        std::size_t Size = 0;
    };
    std::array<TMapping, 2> mappings_;
    // Maps the chain file of the batch just taken, or takes its mapping.
    void Map();
};
