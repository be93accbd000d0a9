// Report lines on standard error.
#include "ErrorReport.h"

TErrorReport::TErrorReport(std::FILE* errors, std::size_t sourceCount, bool showProgress)
    : errors_(errors) {
    if (showProgress) progress_.emplace(errors, sourceCount);
}

void TErrorReport::Report(TReportKind /*kind*/, std::string_view line) {
    if (progress_) progress_->Clear();
    // Written by its length: a record's identifier may hold a NUL byte, which would end a text
    // given to printf.
    std::fputs("ravelind-extract: ", errors_);
    std::fwrite(line.data(), 1, line.size(), errors_);
    std::fputc('\n', errors_);
}

void TErrorReport::BeginSource(std::size_t number, std::string_view name,
                               std::optional<std::uint64_t> size) {
    if (progress_) progress_->BeginSource(number, name, size);
}

void TErrorReport::Progress(std::uint64_t bytesRead) {
    if (progress_) progress_->Update(bytesRead);
}

void TErrorReport::End() {
    if (progress_) progress_->Clear();
}
