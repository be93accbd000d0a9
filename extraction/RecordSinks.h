// Where a run's chains go, record by record: the interface the run writes through, and its three
// forms, one chain file, a chain file for every record, or the entries of a FASTA file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "ChainWriter.h"
#include "FileHandle.h"
#include "RunFile.h"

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

// The chain of the first record into one file, opened when the record begins (so a source
// without one leaves it alone) and closed when the source has been closed.
class TChainFileSink final : public TRecordSink {
  public:
    explicit TChainFileSink(TRunFile target) : target_(std::move(target)) {}

    void BeginRecord(const TRecordInfo& record, const TFileHandle& source,
                     TChainWriter& writer) override;
    void EndRecord(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override;
    void EndAfterError(TChainWriter& writer) noexcept override;

  private:
    TRunFile target_;
    TFileHandle file_;
};

// Every record's chain into a file of its own, which `targetOf` names when the record begins.
class TRecordFilesSink final : public TRecordSink {
  public:
    explicit TRecordFilesSink(std::function<std::string(const TRecordInfo&)> targetOf)
        : targetOf_(std::move(targetOf)) {}

    void BeginRecord(const TRecordInfo& record, const TFileHandle& source,
                     TChainWriter& writer) override;
    void EndRecord(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override;
    void EndAfterError(TChainWriter& writer) noexcept override;

  private:
    std::function<std::string(const TRecordInfo&)> targetOf_;
    TFileHandle file_;
};

// Every record as a FASTA entry: the line ">ID DEFINITION" (">ID" without a definition), then
// the chain in lines of `width` bytes (0: on one line), each ending in LF; an empty chain gives
// the header line alone. One FASTA file takes the entries of several sources in turn: it is
// opened when the first record of any of them begins and stays open until Close.
class TFastaSink final : public TRecordSink {
  public:
    // `idOf` gives the identifier of a record's entry.
    TFastaSink(TRunFile target, std::size_t width,
               std::function<std::string(const TRecordInfo&)> idOf)
        : target_(std::move(target)), width_(width), idOf_(std::move(idOf)) {}
    // A FASTA file still open (after an error) is closed quietly.
    ~TFastaSink() override;
    TFastaSink(const TFastaSink&) = delete;
    TFastaSink& operator=(const TFastaSink&) = delete;

    std::size_t WriterRoom(std::size_t largestRoom) const override {
        return TChainWriter::BrokenSize(largestRoom, LineWidth());
    }
    void BeginRecord(const TRecordInfo& record, const TFileHandle& source,
                     TChainWriter& writer) override;
    void EndRecord(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override;
    void EndAfterError(TChainWriter& writer) noexcept override;

    // Whether the FASTA file has been opened, by a first record.
    bool IsOpen() const noexcept { return file_.IsOpen(); }
    // Closes the FASTA file, when it was opened. Throws EInOutError.
    void Close();

  private:
    // The width the chains are broken at; a chain on one line is one that never fills a line.
    std::size_t LineWidth() const noexcept {
        return width_ == 0 ? std::numeric_limits<std::size_t>::max() : width_;
    }

    TRunFile target_;
    std::size_t width_;
    std::function<std::string(const TRecordInfo&)> idOf_;
    TFileHandle file_;
    bool sourceChecked_ = false;  // the running source is known not to be the FASTA file
    std::string headerLine_;
};
