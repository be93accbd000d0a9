// The records of one source, read by the core on a thread of their own (BatchStream) and handed
// to Python in batches of records and their chains.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BatchStream.h"
#include "io/ChainWriter.h"
#include "io/FileHandle.h"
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

// One source's run on its reading thread.
class TRecordStream {
  public:
    // `held`, when open, is the descriptor that `source` names, kept open for the run.
    // `beforeWait` is set to what a reader of the source calls before it would wait.
    TRecordStream(TRunFile source, TRunSettings settings, TFileHandle held,
                  TBeforeWait* beforeWait);
    // Lets the chain files' mappings go; the reading thread is told to stop (TBatchStream).
    ~TRecordStream();
    TRecordStream(const TRecordStream&) = delete;
    TRecordStream& operator=(const TRecordStream&) = delete;

    // Waits at most `patience` for the next record: bnWaiting when it has not come by then,
    // bnEnd at the end of the source; throws what the run threw. A record's fields and chain
    // stay valid until the next call.
    TBatchNext Next(std::chrono::milliseconds patience, const TRecordFields*& fields,
                    std::string_view& chain);
    // The next record when the batch being read holds one, without a wait; else false.
    bool NextAtHand(const TRecordFields*& fields, std::string_view& chain) noexcept;
    // Gives the memory of a part of the last chain back once it has been copied: a long chain
    // is not held twice.
    void Forget(std::string_view copied) noexcept;
    // After Next returned nsEnd: what the run found.
    const TRunSummary& Summary() const noexcept { return batches_.Summary(); }
    // The bytes of the source (as stored) that the run has read so far.
    std::uint64_t BytesRead() const noexcept { return batches_.BytesRead(); }

  private:
    // Lets the batch just read go: its mapping stays unless it took a long chain.
    void Unmap() noexcept;

    TBatchStream<TRecordBatch> batches_;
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
