// The one file a sink writes the entries of every source into, as the FASTA sinks use it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "io/ChainWriter.h"
#include "io/Deflater.h"
#include "io/FileHandle.h"
#include "io/RunFile.h"

// Ends the compressed member of a file after an error, so that what was written up to it can be
// read; quiet about a failure (a write's EInOutError, a stop request's EInterrupted): the error
// that ended the run is the one to report.
void FinishQuietly(TDeflater* deflater, const TFileHandle& file) noexcept;

// Writes out what the writer holds after an error, as quiet about a failure.
void SaveQuietly(TChainWriter& writer) noexcept;

// A sink's target: created at the first entry of any source, with the checks and locks of every
// target, checked against each later source once, written through the deflater when it has
// one, and closed by Close. Left open (after an error), it is finished quietly and let go of;
// after an interruption it is removed, with what every source wrote to it. None given: nothing
// is written, and every call does nothing.
class TSinkTarget {
  public:
    explicit TSinkTarget(std::optional<TRunFile> target) : target_(std::move(target)) {}
    ~TSinkTarget();
    TSinkTarget(const TSinkTarget&) = delete;
    TSinkTarget& operator=(const TSinkTarget&) = delete;

    void CompressWith(std::unique_ptr<TDeflater> deflater) { deflater_ = std::move(deflater); }
    bool Compressed() const noexcept { return deflater_ != nullptr; }

    // Opens the file, or checks it against `source` where the running source is not yet known
    // not to be it. Throws EInOutError.
    void OpenFor(const TFileHandle& source);
    // Whether OpenFor has been called for the running source.
    bool SourceChecked() const noexcept { return sourceChecked_; }
    // The running source has ended: the next one is checked anew.
    void EndSource() noexcept { sourceChecked_ = false; }
    bool IsOpen() const noexcept { return file_.IsOpen(); }
    TFileHandle& File() noexcept { return file_; }
    // Writes `writer`'s bytes to the file from now on, through the deflater.
    void Attach(TChainWriter& writer) const noexcept {
        writer.Attach(file_);
        writer.Compress(deflater_.get());
    }

    // Appends `entries`, opening the file against `source` first where it is not open. Throws
    // EInOutError.
    void AppendWritten(std::string_view entries, const TFileHandle& source);
    // Ends the compressed member and closes the file, when it was opened. Throws EInOutError.
    void Close();
    // Removes the file after an interruption.
    void Remove() noexcept;

  private:
    std::optional<TRunFile> target_;
    TFileHandle file_;
    std::unique_ptr<TDeflater> deflater_;
    bool sourceChecked_ = false;  // the running source is known not to be the file
};
