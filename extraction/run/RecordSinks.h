// Where a run's chains go, record by record: the interface the run writes through, and its two
// forms, chain files or the entries of a FASTA file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/ChainWriter.h"
#include "io/Deflater.h"
#include "io/FileHandle.h"
#include "io/RunFile.h"
#include "run/RecordLayout.h"
#include "run/SinkTarget.h"

struct TFeature;

// What the run knows of a record when its sequence section begins.
struct TRecordInfo {
    std::uint64_t Number = 0;     // counted from 1 within its source
    std::string_view Id;          // as the header lines name it; empty when none does
    std::string_view Definition;  // empty when there is none
    TRecordLayout Layout = rlGenBank;
    // The first accession of the record (EMBL/ENA and UniProtKB: of its AC lines; an EMBL/ENA
    // record without one: its ID line's name); empty when none is given.
    std::string_view Accession;
    // The LOCUS name, or the first word of the ID line (UniProtKB's entry name).
    std::string_view EntryName;
    // UniProtKB: "sp" for a reviewed entry, "tr" for an unreviewed one, "IPI" for an entry of
    // IPI; empty otherwise.
    std::string_view Database;
};

// The open source of a run, as a sink sees it when a record begins.
struct TOpenSource {
    const TFileHandle& File;
    bool Decompressed = false;  // it began with gzip's magic number and is decompressed as read
};

class TRecordSink {
  public:
    virtual ~TRecordSink() = default;

    // The room the writer needs when the largest piece of chain takes `largestRoom` bytes.
    virtual std::size_t WriterRoom(std::size_t largestRoom) const { return largestRoom; }

    // A record's sequence section begins: makes sure the file that takes its chain is open
    // (creating it is the sink's, with the checks and locks of every target, against `source`)
    // and attaches `writer` to it; may write to it first. Throws EInOutError.
    virtual void BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer) = 0;
    // The record's end marker was read; its whole chain has been committed to `writer`.
    virtual void EndRecord(TChainWriter& writer) = 0;
    // The source ended inside the record's section, before its end marker: what its lines gave
    // has been committed to `writer`, and the run ends with the no-end error (EndAfterError)
    // next. May check the chain as EndRecord does, and throw as it does.
    virtual void EndCutShort(TChainWriter& /*writer*/) {}
    // The source ended normally after its records: what `writer` holds is written out.
    virtual void EndSource(TChainWriter& writer) = 0;
    // An error ended the run: what `writer` holds is written out as far as that is possible,
    // and every file that must not stay open is closed, so that what was written up to the
    // error stays behind. Must not hide the error by one of its own.
    virtual void EndAfterError(TChainWriter& writer) noexcept = 0;
    // The run was interrupted (EInterrupted): the file being written is closed, and removed when
    // the sink created or emptied it (RemoveRunTarget), since a beginning of a chain would look
    // like a whole one; what `writer` holds is dropped. Files closed before stay.
    virtual void EndAfterInterruption() noexcept = 0;

    // Whether the sink writes each feature of a record as soon as the header has given it
    // (TakeFeature), before the record's start marker, rather than at BeginRecord or EndRecord
    // from the features the run kept.
    virtual bool TakesFeaturesAsRead() const noexcept { return false; }
    // A feature of the header being read is complete: `record` is what the header has said of
    // the record so far (no definition), `number` the feature's among the source's of its key.
    // Opens the sink's file where it is not, as BeginRecord does. Throws as BeginRecord does.
    virtual void TakeFeature(const TRecordInfo& /*record*/, const TOpenSource& /*source*/,
                             TChainWriter& /*writer*/, const TFeature& /*feature*/,
                             std::uint64_t /*number*/) {}
};

// The file a chain file sink writes a record's chain into, named when the record begins.
using TTargetRule = std::function<TRunFile(const TRecordInfo& record, const TOpenSource& source)>;

// Whether a chain file sink gives every record a file of its own.
enum TChainFiles {
    // Opened when the first record begins (so a source without one leaves it alone), closed
    // once the source has been closed, as the window's run does.
    cfOneFile,
    // Each record's file is closed at its end marker, before the next record is looked for.
    cfFileEachRecord,
};

// Chains into the files that `targetOf` names.
class TChainFilesSink final : public TRecordSink {
  public:
    TChainFilesSink(TTargetRule targetOf, TChainFiles files)
        : targetOf_(std::move(targetOf)), files_(files) {}
    // The chain of the first record into `target`.
    explicit TChainFilesSink(TRunFile target);
    // A file still open (its close failed, as when a compressed member could not be ended) is
    // closed quietly, cut to what was written.
    ~TChainFilesSink() override;
    TChainFilesSink(const TChainFilesSink&) = delete;
    TChainFilesSink& operator=(const TChainFilesSink&) = delete;

    void BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                     TChainWriter& writer) override;
    void EndRecord(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override;
    void EndAfterError(TChainWriter& writer) noexcept override;
    void EndAfterInterruption() noexcept override;

    // Writes every file gzip-compressed through `deflater`, each a member of its own.
    void CompressWith(std::unique_ptr<TDeflater> deflater) { deflater_ = std::move(deflater); }

  private:
    // Ends the file, compressed or not, and closes it. Throws EInOutError.
    void CloseFile();

    TTargetRule targetOf_;
    TChainFiles files_;
    TRunFile target_;  // what file_ was opened as
    TFileHandle file_;
    std::unique_ptr<TDeflater> deflater_;
};

// How a FASTA file's entries are written.
struct TFastaForm {
    // Residues a line (0: a chain on one line); none: the width of the record's database, 70
    // for NCBI's records, 60 for ENA's and UniProtKB's.
    std::optional<std::size_t> Width;
    // The letters as the record has them; else in upper case, as the databases write FASTA.
    bool KeepCase = false;
};

// A record whose chain holds '>' or ';', which would begin a header line or a comment of its
// own, or a NUL byte, which ends a text for the tools that read FASTA: its FASTA entry is taken
// back, and the sink is ready for the next record.
class EEntryRefused : public std::runtime_error {
  public:
    EEntryRefused()
        : std::runtime_error("the chain holds '>', ';' or a NUL byte, which FASTA cannot carry") {}
};

// Every record as a FASTA entry, its header line as the record's database writes it:
// ">ID DEFINITION" for NCBI's records, ">ENA|ACCESSION|ID DEFINITION" for ENA's,
// ">DB|ACCESSION|ENTRY_NAME DEFINITION" for UniProtKB's (each without " DEFINITION" when there is
// none), then the chain in lines of the form's width, each ending in LF; an empty chain gives the
// header line alone. One FASTA file takes the entries of several sources in turn: it is opened
// when the first record of any of them begins and stays open until Close.
class TFastaSink final : public TRecordSink {
  public:
    // `idOf` gives the identifier of a record's entry; without it, the record's own.
    TFastaSink(TRunFile target, TFastaForm form,
               std::function<std::string(const TRecordInfo&)> idOf = {})
        : target_(std::move(target)), form_(form), idOf_(std::move(idOf)) {}
    TFastaSink(const TFastaSink&) = delete;
    TFastaSink& operator=(const TFastaSink&) = delete;

    std::size_t WriterRoom(std::size_t largestRoom) const override;
    void BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                     TChainWriter& writer) override;
    // Throws EEntryRefused for a chain that holds '>', ';' or a NUL byte, after taking back its
    // entry: what is still buffered is dropped, and a regular file is cut back to where the entry
    // began (from a pipe, what was passed on before the end marker stays there, its line ended).
    void EndRecord(TChainWriter& writer) override;
    // A chain cut short by the end of its source is checked and taken back alike.
    void EndCutShort(TChainWriter& writer) override;
    void EndSource(TChainWriter& writer) override;
    void EndAfterError(TChainWriter& writer) noexcept override;
    // Removes the FASTA file with the entries of every source before, all written in this run.
    void EndAfterInterruption() noexcept override;

    // Closes the FASTA file, when it was opened. Throws EInOutError.
    void Close() { target_.Close(); }

    // Writes the FASTA file gzip-compressed through `deflater`, one member.
    void CompressWith(std::unique_ptr<TDeflater> deflater) {
        target_.CompressWith(std::move(deflater));
    }

    // Never takes back what the file was given (a refused entry's flushed part stays, its line
    // ended), as a pipe or a compressed file cannot: for a file that stands in for one of those
    // and is copied into it later.
    void KeepPassedOn() noexcept { keepPassedOn_ = true; }

    // Appends entries written elsewhere in this sink's form, as they stand, opening the file as
    // a record's beginning would (against `source`). Throws EInOutError.
    void AppendWritten(std::string_view entries, const TFileHandle& source) {
        target_.AppendWritten(entries, source);
    }

  private:
    // The width a record's chain is broken at; a chain on one line is one that never fills a
    // line.
    std::size_t LineWidth(TRecordLayout layout) const noexcept;
    // Ends the running entry's checks; takes the entry back and throws EEntryRefused when its
    // chain holds a byte FASTA cannot carry. Returns whether the chain's last line is open.
    bool EndChecks(TChainWriter& writer);

    // Still open (after an error) when the sink goes, it is closed quietly.
    TSinkTarget target_;
    TFastaForm form_;
    std::function<std::string(const TRecordInfo&)> idOf_;
    std::string headerLine_;
    std::size_t entryStart_ = 0;  // the writer's position where the running entry began
    bool keepPassedOn_ = false;
};
