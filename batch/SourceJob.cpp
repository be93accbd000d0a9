// Where each source's chains go.
#include "SourceJob.h"

#include <filesystem>

#include <unistd.h>

#include "CompressedNames.h"
#include "TargetNames.h"
#include "Translation.h"
#include "io/RunFileAccess.h"

namespace {

// A batch's file: an existing one is written over and cut to its new length when closed, which
// for a large file costs much less than emptying it first.
TRunFile WrittenOver(std::string path) { return TNamedFile(std::move(path), tsWrittenOver); }

TRunFile TargetNamed(const TBatchRequest& request, const std::string& target) {
    if (target == kStandardStream) return TOpenDescriptor{request.OutputDescriptor};
    return WrittenOver(target);
}

std::string InFolder(const TSourceJob& job, const std::string& fileName) {
    return (std::filesystem::path(job.Folder) / fileName).string();
}

TSinkKind SinkOf(const TBatchRequest& request) {
    if (request.Features == foCheck) return skCheck;
    if (request.Features) return request.Output ? skSharedFeatures : skFeatures;
    if (request.Fasta) return request.Output ? skSharedFasta : skFasta;
    return request.AllRecords ? skRecordFiles : skChainFile;
}

// The longest file name the file systems take, in bytes.
constexpr std::size_t kNameLimit = 255;

// STEM.ID.ptn, or STEM.ID_COPY.ptn from the second copy on: the ID shortened where the whole name
// would not fit the name limit (the stem is kept; the copy number, which tells copies apart, is
// kept too).
std::string RecordFileOf(const TSourceJob& job, std::string_view id, int copy) {
    std::string suffix;
    if (copy > 1) suffix = '_' + std::to_string(copy);
    const std::size_t fixed = job.Stem.size() + 1 + suffix.size() + kChainExtension.size();
    const std::size_t room = fixed < kNameLimit ? kNameLimit - fixed : 0;
    std::string name = job.Stem + ".";
    for (const char c : id.substr(0, room)) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        name += kept ? c : '_';
    }
    name += suffix;
    name += kChainExtension;
    return InFolder(job, name);
}

}  // namespace

std::string ChainFileOf(const TSourceJob& job, bool decompressed) {
    const std::string fileName =
        decompressed ? WithoutCompressedExtension(job.FileName) : job.FileName;
    return InFolder(job, DeriveTargetName(fileName));
}

std::string SourceNameOf(std::string_view source) {
    return source == kStandardStream ? _("standard input") : std::string(source);
}

TRunFile StandardInputOf(const TBatchRequest& request) {
    if (request.InputReader) return TStreamSource{request.InputReader};
    return TOpenDescriptor{request.InputDescriptor};
}

std::string TargetNameOf(const TRunFile& target) {
    if (const auto* named = std::get_if<TNamedFile>(&target)) return named->Path;
    return _("standard output");
}

TSourceJob PlanJob(const TBatchRequest& request, std::size_t index) {
    const std::string& source = request.Sources[index];
    TSourceJob job;
    job.Index = index;
    job.SourceName = SourceNameOf(source);
    job.Sink = SinkOf(request);
    const bool isStandardInput = source == kStandardStream;
    if (isStandardInput) {
        job.Source = StandardInputOf(request);
        job.FileName = "stdin";
    } else {
        job.Source = source;
        const std::filesystem::path path(source);
        job.FileName = path.filename().string();
        job.Folder = path.parent_path().string();
    }
    if (request.Directory) job.Folder = *request.Directory;
    job.Stem = std::filesystem::path(WithoutCompressedExtension(job.FileName)).stem().string();
    if (job.Sink == skCheck) return job;
    if (request.Output) {
        job.Target = TargetNamed(request, *request.Output);
    } else if (isStandardInput && !request.Directory) {
        job.Target = TargetNamed(request, std::string(kStandardStream));
    } else if (job.Sink == skFasta) {
        job.Target = WrittenOver(InFolder(job, job.Stem + ".fasta"));
    } else if (job.Sink == skFeatures) {
        const TFeatureOutput output = request.Features.value_or(foProteins);
        const bool proteins = output == foProteins || output == foTranslations;
        job.Target = WrittenOver(InFolder(job, job.Stem + (proteins ? ".faa" : ".ffn")));
    }
    return job;
}

bool WritesStandardOutput(const TSourceJob& job) {
    return job.Target && std::holds_alternative<TOpenDescriptor>(*job.Target);
}

std::string EntryIdOf(const TSourceJob& job, const TRecordInfo& record) {
    return record.Id.empty() ? job.Stem + "_" + std::to_string(record.Number)
                             : std::string(record.Id);
}

TRunFile TargetOf(const TSourceJob& job, const TRecordInfo& record, bool decompressed,
                  const TWrittenTargets& written) {
    if (job.Target) return *job.Target;
    if (job.Sink == skChainFile) return WrittenOver(ChainFileOf(job, decompressed));
    std::string target = RecordFileOf(job, record.Id, 1);
    for (int copy = 2; written.WriterOf(target) == job.Index; ++copy) {
        target = RecordFileOf(job, record.Id, copy);
    }
    return WrittenOver(std::move(target));
}
