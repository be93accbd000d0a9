// Chain files and FASTA entries, opened as records begin.
#include "run/RecordSinks.h"

#include "Errors.h"
#include "io/RunFileAccess.h"

namespace {

// Writes out what the writer holds after an error, keeping quiet about a failure: the error
// that ended the run is the one to report.
void SaveQuietly(TChainWriter& writer) noexcept {
    try {
        writer.Flush();
    } catch (const EInOutError&) {
    }
}

}  // namespace

TChainFilesSink::TChainFilesSink(TRunFile target)
    : TChainFilesSink(
          [target = std::move(target)](const TRecordInfo& /*record*/,
                                       const TOpenSource& /*source*/) { return target; },
          cfOneFile) {}

void TChainFilesSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                                  TChainWriter& writer) {
    if (!file_.IsOpen()) file_ = OpenTarget(targetOf_(record, source), source.File);
    writer.Attach(file_);
}

void TChainFilesSink::EndRecord(TChainWriter& writer) {
    writer.Flush();
    if (files_ == cfFileEachRecord) CloseRunFile(file_);
}

void TChainFilesSink::EndSource(TChainWriter& writer) {
    writer.Flush();
    if (file_.IsOpen()) CloseRunFile(file_);
}

void TChainFilesSink::EndAfterError(TChainWriter& writer) noexcept {
    if (file_.IsOpen()) SaveQuietly(writer);
    DropRunFile(file_);
}

TFastaSink::~TFastaSink() { DropRunFile(file_); }

void TFastaSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer) {
    // The header line first: what it allocates comes before the file is created.
    headerLine_.assign(1, '>');
    if (idOf_) {
        headerLine_ += idOf_(record);
    } else {
        headerLine_ += record.Id;
    }
    if (!record.Definition.empty()) {
        headerLine_ += ' ';
        headerLine_ += record.Definition;
    }
    headerLine_ += '\n';
    if (!file_.IsOpen()) {
        file_ = OpenTarget(target_, source.File);
    } else if (!sourceChecked_) {
        CheckOpenTarget(file_, source.File);
    }
    sourceChecked_ = true;
    writer.Attach(file_);
    writer.BreakLines(0);
    writer.Append(headerLine_);
    writer.BreakLines(LineWidth());
}

void TFastaSink::EndRecord(TChainWriter& writer) {
    const bool inLine = writer.InLine();
    writer.BreakLines(0);
    if (inLine) writer.Append("\n");
}

void TFastaSink::EndSource(TChainWriter& writer) {
    sourceChecked_ = false;
    writer.Flush();
}

void TFastaSink::EndAfterError(TChainWriter& writer) noexcept {
    sourceChecked_ = false;
    if (!file_.IsOpen()) return;
    // A chain cut short still ends its line, so that the next source's entry begins on a line
    // of its own.
    if (writer.InLine()) {
        writer.BreakLines(0);
        try {
            writer.Append("\n");
        } catch (const EInOutError&) {
        }
    }
    SaveQuietly(writer);
}

void TFastaSink::Close() {
    if (file_.IsOpen()) CloseRunFile(file_);
}
