// Report lines on standard error.
#include "ErrorReport.h"

#include <cstring>

TErrorReport::TErrorReport(std::FILE* errors, std::size_t sourceCount, bool showProgress)
    : errors_(errors) {
    if (showProgress) progress_.emplace(errors, sourceCount);
}

namespace {

constexpr std::string_view kProgramName = "ravelind-extract: ";
// The lines held are written out before they take more than this.
constexpr std::size_t kHeldBytes = std::size_t{256} << 10;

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
