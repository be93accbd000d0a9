// Where each source's chain goes.
#include "SourceJob.h"

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "Errors.h"
#include "FileHandle.h"
#include "TargetNames.h"

namespace {

constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";

void SetTarget(TSourceJob& job, const std::string& target) {
    if (target == kStandardStream) {
        job.TargetName = kStandardOutput;
        job.Target = TOpenDescriptor{STDOUT_FILENO};
    } else {
        job.TargetName = target;
        job.Target = target;
    }
}

}  // namespace

TSourceJob PlanJob(const TCommandLine& commandLine, const std::string& source) {
    TSourceJob job;
    const bool isStandardInput = source == kStandardStream;
    if (isStandardInput) {
        job.SourceName = kStandardInput;
        job.Source = TOpenDescriptor{STDIN_FILENO};
    } else {
        job.SourceName = source;
        job.Source = source;
    }
    if (commandLine.Output) {
        SetTarget(job, *commandLine.Output);
    } else if (commandLine.Directory) {
        const std::string derived = isStandardInput ? "stdin.ptn" : DeriveTargetName(source);
        SetTarget(job, (std::filesystem::path(*commandLine.Directory) /
                        std::filesystem::path(derived).filename())
                           .string());
    } else {
        SetTarget(job, isStandardInput ? std::string(kStandardStream) : DeriveTargetName(source));
    }
    return job;
}

std::optional<TFileIdentity> IdentityOfFile(const TRunFile& file) {
    if (const auto* open = std::get_if<TOpenDescriptor>(&file)) {
        // A descriptor of its own, since the handle closes what it holds.
        const TFileHandle copy(::fcntl(open->Descriptor, F_DUPFD_CLOEXEC, 0));
        if (!copy.IsOpen()) return std::nullopt;
        try {
            return IdentityOf(copy);
        } catch (const EInOutError&) {
            return std::nullopt;
        }
    }
    return IdentityOfName(std::get<std::string>(file));
}
