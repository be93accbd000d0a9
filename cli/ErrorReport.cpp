// Report lines on standard error.
#include "ErrorReport.h"

#include <algorithm>
#include <cstring>

#include "ChosenIds.h"
#include "OrderedPieces.h"
#include "io/Processors.h"

TErrorReport::TErrorReport(std::FILE* errors, std::size_t sourceCount, bool showProgress)
    : errors_(errors) {
    if (showProgress) progress_.emplace(errors, sourceCount);
}

namespace {

constexpr std::string_view kProgramName = "ravelind-extract: ";
// The lines held are written out before they take more than this.
constexpr std::size_t kHeldBytes = std::size_t{256} << 10;
// The missing IDs' lines are made from parts of this many bytes of the set's text each (about
// 1,500 IDs of 10 bytes, 100 KiB of lines; two parts a thread are held at once), on at most this
// many threads, the batch's own among them: a million IDs' lines take 4.8 ms so against 10 on
// one thread, larger parts or more threads gain little and take more room.
constexpr std::size_t kPartBytes = std::size_t{16} << 10;
constexpr unsigned kReportThreads = 4;

// Appends the line of a missing `id` to `lines`.
void AppendMissing(std::string& lines, std::string_view id, std::string_view message) {
    const std::size_t size = kProgramName.size() + id.size() + message.size() + 1;
    const std::size_t at = lines.size();
    lines.resize(at + size);
    char* const line = lines.data() + at;
    std::memcpy(line, kProgramName.data(), kProgramName.size());
    std::memcpy(line + kProgramName.size(), id.data(), id.size());
    std::memcpy(line + kProgramName.size() + id.size(), message.data(), message.size());
    line[size - 1] = '\n';
}

}  // namespace

void TErrorReport::Report(TReportKind /*kind*/, std::string_view line) {
    const std::size_t size = kProgramName.size() + line.size() + 1;
    if (holding_) {
        if (heldSize_ + size > kHeldBytes) WriteHeld();
        // Copied straight into the room: a million lines come this way.
        if (size <= kHeldBytes) {
            char* const at = held_.get() + heldSize_;
            std::memcpy(at, kProgramName.data(), kProgramName.size());
            std::memcpy(at + kProgramName.size(), line.data(), line.size());
            at[size - 1] = '\n';
            heldSize_ += size;
            return;
        }
    }
    if (progress_) progress_->Clear();
    // Written by its length, in one write: a record's identifier may hold a NUL byte, which
    // would end a text given to printf.
    std::string text;
    text.reserve(size);
    text.append(kProgramName).append(line) += '\n';
    std::fwrite(text.data(), 1, text.size(), errors_);
}

void TErrorReport::WriteHeld() {
    if (heldSize_ == 0) return;
    if (progress_) progress_->Clear();
    std::fwrite(held_.get(), 1, heldSize_, errors_);
    std::fflush(errors_);
    heldSize_ = 0;
}

void TErrorReport::BeginLines() {
    if (!held_) held_ = std::make_unique_for_overwrite<char[]>(kHeldBytes);
    holding_ = true;
}

void TErrorReport::EndLines() {
    WriteHeld();
    holding_ = false;
}

bool TErrorReport::ReportMissingIds(TChosenIds& ids, std::string_view message) {
    if (ids.Count() < kIdsOnThreads) return TBatchReporter::ReportMissingIds(ids, message);
    WriteHeld();
    if (progress_) progress_->Clear();
    bool any = false;
    const std::size_t parts = ids.MissingParts(kPartBytes);
    // A part's lines when every ID of it is missing, from the IDs' mean length (end byte
    // included), and a little more for its last ID, which may run on past it.
    const std::size_t idBytes =
        std::max<std::size_t>(ids.TextSize() / std::max<std::size_t>(ids.Count(), 1), 1);
    const std::size_t room =
        kPartBytes / idBytes * (idBytes - 1 + kProgramName.size() + message.size() + 1) +
        (kPartBytes >> 4);
    MakePiecesInOrder(
        parts, std::min(AvailableProcessors(), kReportThreads), room,
        [&](std::size_t part, std::string& lines) {
            ids.ForEachMissingIn(part, kPartBytes,
                                 [&](std::string_view id) { AppendMissing(lines, id, message); });
        },
        [&](std::string_view lines) {
            if (lines.empty()) return;
            std::fwrite(lines.data(), 1, lines.size(), errors_);
            any = true;
        });
    std::fflush(errors_);
    return any;
}

void TErrorReport::BeginSource(std::size_t number, std::string_view name,
                               std::optional<std::uint64_t> size) {
    if (progress_) progress_->BeginSource(number, name, size);
}

void TErrorReport::Progress(std::uint64_t bytesRead) {
    if (progress_) progress_->Update(bytesRead);
}

void TErrorReport::End() {
    WriteHeld();
    if (progress_) progress_->Clear();
}
