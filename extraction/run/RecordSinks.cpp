// Chain files and FASTA entries, opened as records begin.
#include "run/RecordSinks.h"

#include <algorithm>
#include <limits>

#include "Errors.h"
#include "io/RunFileAccess.h"

namespace {

// The bytes a FASTA entry's chain cannot hold: '>' and ';' begin a header line or a comment, and
// a NUL byte ends the text for the tools that read it.
constexpr std::string_view kRefused(">;\0", 3);

// The line width of each database's FASTA files.
constexpr std::size_t kNcbiWidth = 70;
constexpr std::size_t kEnaWidth = 60;
constexpr std::size_t kUniProtWidth = 60;

// Appends a record's FASTA header line, without its LF: the identifier `id` and the definition
// as the record's database writes them.
void AppendHeaderLine(std::string& line, const TRecordInfo& record, std::string_view id) {
    line += '>';
    const std::string_view accession = record.Accession.empty() ? id : record.Accession;
    switch (record.Layout) {
        case rlGenBank:
            line += id;
            break;
        case rlEmbl:
            line += "ENA|";
            line += accession;
            line += '|';
            line += id;
            break;
        case rlUniProt:
            line += record.Database;
            line += '|';
            line += accession;
            line += '|';
            line += record.EntryName.empty() ? id : record.EntryName;
            break;
    }
    if (!record.Definition.empty()) {
        line += ' ';
        line += record.Definition;
    }
}

}  // namespace

TChainFilesSink::TChainFilesSink(TRunFile target)
    : TChainFilesSink(
          [target = std::move(target)](const TRecordInfo& /*record*/,
                                       const TOpenSource& /*source*/) { return target; },
          cfOneFile) {}

TChainFilesSink::~TChainFilesSink() { DropRunTarget(file_, target_); }

void TChainFilesSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                                  TChainWriter& writer) {
    if (!file_.IsOpen()) {
        target_ = targetOf_(record, source);
        file_ = OpenTarget(target_, source.File);
    }
    writer.Attach(file_);
    writer.Compress(deflater_.get());
}

void TChainFilesSink::CloseFile() {
    if (deflater_) deflater_->Finish(file_);
    CloseRunTarget(file_, target_);
}

void TChainFilesSink::EndRecord(TChainWriter& writer) {
    writer.Flush();
    if (files_ == cfFileEachRecord) CloseFile();
}

void TChainFilesSink::EndSource(TChainWriter& writer) {
    writer.Flush();
    if (file_.IsOpen()) CloseFile();
}

void TChainFilesSink::EndAfterError(TChainWriter& writer) noexcept {
    if (file_.IsOpen()) SaveQuietly(writer);
    FinishQuietly(deflater_.get(), file_);
    DropRunTarget(file_, target_);
}

void TChainFilesSink::EndAfterInterruption() noexcept { RemoveRunTarget(file_, target_); }

void TFastaSink::BeginRecord(const TRecordInfo& record, const TOpenSource& source,
                             TChainWriter& writer) {
    // The header line first: what it allocates comes before the file is created.
    headerLine_.clear();
    AppendHeaderLine(headerLine_, record, idOf_ ? idOf_(record) : std::string(record.Id));
    // One printable line: TAB, ESC and the other control bytes of a record's texts are spaces.
    std::replace_if(
        headerLine_.begin(), headerLine_.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    headerLine_ += '\n';
    target_.OpenFor(source.File);
    target_.Attach(writer);
    entryStart_ = writer.Position();
    writer.BreakLines(0);
    writer.Append(headerLine_);
    writer.BreakLines(LineWidth(record.Layout));
    writer.RaiseCase(!form_.KeepCase);
    writer.WatchFor(kRefused);
}

std::size_t TFastaSink::LineWidth(TRecordLayout layout) const noexcept {
    std::size_t width = kNcbiWidth;
    if (form_.Width) {
        width = *form_.Width;
    } else if (layout == rlEmbl) {
        width = kEnaWidth;
    } else if (layout == rlUniProt) {
        width = kUniProtWidth;
    }
    return width == 0 ? std::numeric_limits<std::size_t>::max() : width;
}

std::size_t TFastaSink::WriterRoom(std::size_t largestRoom) const {
    // The narrowest width any record can have.
    const std::size_t narrowest =
        form_.Width ? LineWidth(rlGenBank) : std::min({kNcbiWidth, kEnaWidth, kUniProtWidth});
    return TChainWriter::BrokenSize(largestRoom, narrowest);
}

bool TFastaSink::EndChecks(TChainWriter& writer) {
    const bool refused = writer.Seen();
    writer.WatchFor({});
    const bool inLine = writer.InLine();
    writer.BreakLines(0);
    writer.RaiseCase(false);
    if (refused) {
        // What the writing thread still holds must be in the file before any of it is taken
        // back.
        writer.AwaitWritten();
        const std::size_t flushed = writer.Flushed();
        writer.DropFrom(std::max(entryStart_, flushed));
        // A pipe keeps what it passed on, and so does compressed data; its line is ended, so
        // that the next entry's header begins a line.
        if (flushed > entryStart_ && (target_.Compressed() || keepPassedOn_ ||
                                      !TakeBackWritten(target_.File(), flushed - entryStart_))) {
            writer.Append("\n");
        }
        throw EEntryRefused();
    }
    return inLine;
}

void TFastaSink::EndRecord(TChainWriter& writer) {
    if (EndChecks(writer)) writer.Append("\n");
}

void TFastaSink::EndCutShort(TChainWriter& writer) { EndRecord(writer); }

void TFastaSink::EndSource(TChainWriter& writer) {
    target_.EndSource();
    writer.Flush();
}

void TFastaSink::EndAfterError(TChainWriter& writer) noexcept {
    target_.EndSource();
    writer.WatchFor({});
    if (!target_.IsOpen()) return;
    // A chain cut short still ends its line, so that the next source's entry begins on a line
    // of its own.
    if (writer.InLine()) {
        writer.BreakLines(0);
        writer.RaiseCase(false);
        try {
            writer.Append("\n");
        } catch (const EInOutError&) {
        } catch (const EInterrupted&) {
        }
    }
    SaveQuietly(writer);
}

void TFastaSink::EndAfterInterruption() noexcept { target_.Remove(); }
