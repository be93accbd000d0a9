// Where the chains of a run's records go: one chain file, a chain file a record, or FASTA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ChainWriter.h"
#include "FileHandle.h"

// What the run knows of a record when its sequence section begins.
struct TRecordInfo {
    std::uint64_t Number = 0;     // counted from 1 within its source
    std::string_view Id;          // as the header lines name it; empty when none does
    std::string_view Definition;  // empty when there is none
    bool Decompressed = false;    // the source is gzip data
};

class TRecordSink {
  public:
    virtual ~TRecordSink() = default;

    // The room the writer needs when the largest piece of chain takes `largestRoom` bytes.
    virtual std::size_t WriterRoom(std::size_t largestRoom) const { return largestRoom; }

    // A record's sequence section begins: makes sure the file that takes its chain is open
    // (creating it is the sink's, with the checks and locks of every target, against `source`)
    // and attaches `writer` to it; may write to it first. Throws EInOutError.
    virtual void BeginRecord(const TRecordInfo& record, const TFileHandle& source,
                             TChainWriter& writer) = 0;
    // The record's end marker was read; its whole chain has been committed to `writer`.
    virtual void EndRecord(TChainWriter& writer) = 0;
    // The source ended normally after its records: what `writer` holds is written out.
    virtual void EndSource(TChainWriter& writer) = 0;
    // An error ended the run: what `writer` holds is written out as far as that is possible,
    // and every file that must not stay open is closed, so that what was written up to the
    // error stays behind. Must not hide the error by one of its own.
    virtual void EndAfterError(TChainWriter& writer) noexcept = 0;
};
