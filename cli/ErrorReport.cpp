// Report lines on standard error.
#include "ErrorReport.h"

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
    if (holding_) {
        if (held_.size() + kProgramName.size() + line.size() + 1 > kHeldBytes) WriteHeld();
        if (held_.capacity() < kHeldBytes) held_.reserve(kHeldBytes);
        held_.append(kProgramName).append(line) += '\n';
        return;
    }
    if (progress_) progress_->Clear();
    // Written by its length, in one write: a record's identifier may hold a NUL byte, which
    // would end a text given to printf.
    std::string text;
    text.append(kProgramName).append(line) += '\n';
    std::fwrite(text.data(), 1, text.size(), errors_);
}

void TErrorReport::WriteHeld() {
    if (held_.empty()) return;
    if (progress_) progress_->Clear();
    std::fwrite(held_.data(), 1, held_.size(), errors_);
    std::fflush(errors_);
    held_.clear();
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
