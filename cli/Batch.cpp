// Running a batch of sources and reporting their failures.
#include "Batch.h"

#include <exception>
#include <new>
#include <string>

#include "Errors.h"

namespace {

// The size of a regular file, for the progress line.
std::optional<std::uint64_t> SizeOf(const TRunFile& source) {
    const std::optional<TFileIdentity> identity = IdentityOfFile(source);
    if (!identity || !identity->IsRegular) return std::nullopt;
    return static_cast<std::uint64_t>(identity->Size);
}

}  // namespace

TBatch::TBatch(const TCommandLine& commandLine, std::FILE* errors, bool showProgress)
    : commandLine_(commandLine), errors_(errors) {
    if (showProgress) progress_.emplace(errors, commandLine.Sources.size());
}

bool TBatch::Run() {
    bool allSucceeded = true;
    for (std::size_t index = 0; index < commandLine_.Sources.size(); ++index) {
        if (!RunSource(index)) allSucceeded = false;
    }
    if (progress_) progress_->Clear();
    return allSucceeded;
}

bool TBatch::RunSource(std::size_t index) {
    std::string sourceName = commandLine_.Sources[index];
    try {
        const TSourceJob job = PlanJob(commandLine_, commandLine_.Sources[index]);
        sourceName = job.SourceName;
        const std::string targetLine = job.SourceName + " -> " + job.TargetName + ": ";
        if (progress_) progress_->BeginSource(index + 1, job.SourceName, SizeOf(job.Source));
        if (const std::string* writer = written_.WriterOf(job.Target)) {
            Report(targetLine + "already written from " + *writer + " in this batch; not replaced");
            return false;
        }
        TRunSettings settings{.Method = commandLine_.Method,
                              .Parameters = commandLine_.Parameters,
                              .Buffers = {},
                              .Progress = {},
                              .TargetOpened = [&] { written_.Add(job.Target, job.SourceName); }};
        if (progress_) {
            settings.Progress = [this](std::uint64_t bytesRead) { progress_->Update(bytesRead); };
        }
        try {
            RunExtraction(job.Source, job.Target, settings);
        } catch (const EInOutError& error) {
            Report((error.Role() == frTarget ? targetLine : job.SourceName + ": ") + error.what());
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        Report(sourceName + ": " + EOutOfMemory().what());
    } catch (const std::exception& error) {
        Report(sourceName + ": " + error.what());
    }
    return false;
}

void TBatch::Report(std::string_view line) {
    if (progress_) progress_->Clear();
    std::fprintf(errors_, "ravelind-extract: %.*s\n", static_cast<int>(line.size()), line.data());
}
