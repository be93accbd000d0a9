// Where each source's chain goes.
#include "SourceJob.h"

#include <filesystem>

#include <unistd.h>

#include "TargetNames.h"

namespace {

constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";
constexpr std::string_view kCompressedExtension = ".gz";

void SetTarget(TSourceJob& job, const std::string& target) {
    if (target == kStandardStream) {
        job.Target = TOpenDescriptor{STDOUT_FILENO};
    } else {
        job.Target = target;
    }
}

std::string InFolder(const TSourceJob& job, const std::string& fileName) {
    return (std::filesystem::path(job.Folder) / fileName).string();
}

std::string WithoutCompressedExtension(const std::string& fileName) {
    return fileName.ends_with(kCompressedExtension) && fileName.size() > kCompressedExtension.size()
               ? fileName.substr(0, fileName.size() - kCompressedExtension.size())
               : fileName;
}

}  // namespace

std::string TargetNameOf(const TRunFile& target) {
    if (const auto* named = std::get_if<TNamedFile>(&target)) return named->Path;
    return kStandardOutput;
}

TSourceJob PlanJob(const TCommandLine& commandLine, const std::string& source) {
    TSourceJob job;
    const bool isStandardInput = source == kStandardStream;
    if (isStandardInput) {
        job.SourceName = kStandardInput;
        job.Source = TOpenDescriptor{STDIN_FILENO};
        job.FileName = "stdin";
    } else {
        job.SourceName = source;
        job.Source = source;
        const std::filesystem::path path(source);
        job.FileName = path.filename().string();
        job.Folder = path.parent_path().string();
    }
    if (commandLine.Directory) job.Folder = *commandLine.Directory;
    if (commandLine.Output) {
        SetTarget(job, *commandLine.Output);
    } else if (isStandardInput && !commandLine.Directory) {
        SetTarget(job, std::string(kStandardStream));
    }
    return job;
}

std::string ChainTargetOf(const TSourceJob& job, bool decompressed) {
    const std::string fileName =
        decompressed ? WithoutCompressedExtension(job.FileName) : job.FileName;
    return InFolder(job, DeriveTargetName(fileName));
}

std::string StemOf(const TSourceJob& job) {
    return std::filesystem::path(WithoutCompressedExtension(job.FileName)).stem().string();
}

std::string FastaTargetOf(const TSourceJob& job) { return InFolder(job, StemOf(job) + ".fasta"); }

std::string RecordTargetOf(const TSourceJob& job, std::string_view id) {
    std::string name = StemOf(job) + ".";
    for (const char c : id) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        name += kept ? c : '_';
    }
    return InFolder(job, name + ".ptn");
}
