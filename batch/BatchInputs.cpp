// The inputs of a batch and the targets that reach them.
#include "BatchInputs.h"

#include <algorithm>

#include "CompressedNames.h"
#include "SourceJob.h"
#include "Translation.h"

TBatchInputs::TBatchInputs(const TBatchRequest& request) {
    const auto add = [this](TRunFile file, std::string name, bool idsFile) {
        const std::optional<TFileIdentity> identity = IdentityOfRunFile(file);
        if (!identity || !identity->IsRegular) return;
        byInode_.emplace(identity->Inode, inputs_.size());
        bySize_.emplace(identity->Size, inputs_.size());
        inputs_.push_back({std::move(file), std::move(name), idsFile, *identity});
    };
    for (const std::string& source : request.Sources) {
        add(source == kStandardStream ? StandardInputOf(request) : TRunFile(source),
            SourceNameOf(source), false);
    }
    for (const std::string& file : request.IdFiles) {
        add(file == kStandardStream ? TRunFile(TOpenDescriptor{request.InputDescriptor})
                                    : TRunFile(file),
            file == kStandardStream ? SourceNameOf(file) : file, true);
    }
}

std::optional<TBatchInputs::TMatch> TBatchInputs::Reached(const TRunFile& target) const {
    if (inputs_.empty()) return std::nullopt;
    const std::optional<TFileIdentity> identity = IdentityOfRunFile(target);
    if (!identity || !identity->IsRegular) return std::nullopt;
    std::vector<std::size_t> candidates;
    for (auto [at, end] = byInode_.equal_range(identity->Inode); at != end; ++at) {
        candidates.push_back(at->second);
    }
    for (auto [at, end] = bySize_.equal_range(identity->Size); at != end; ++at) {
        candidates.push_back(at->second);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // The file itself before one that only looks like it.
    std::optional<TMatch> lookAlike;
    for (const std::size_t index : candidates) {
        const TInput& input = inputs_[index];
        const TSameness sameness = SamenessOf(input.File, input.Identity, target, *identity);
        if (sameness == snSameFile) return TMatch{input.Name, input.IdsFile, sameness};
        if (sameness == snLookAlike && !lookAlike)
            lookAlike = {input.Name, input.IdsFile, sameness};
    }
    return lookAlike;
}

std::string ClashText(const TBatchInputs::TMatch& input) {
    if (input.IdsFile) return Format(_("the target is the --ids file %s"), {input.Name});
    if (input.Sameness == snLookAlike) {
        return Format(_("the target looks like a copy of the SOURCE %s (same size, time stamp and "
                        "first 64 KiB), so it is not replaced"),
                      {input.Name});
    }
    return Format(_("the target is the SOURCE %s"), {input.Name});
}

std::string OutputClashText(std::string_view output, const TBatchInputs::TMatch& input) {
    if (input.IdsFile) return Format(_("--output %s is the --ids file %s"), {output, input.Name});
    if (input.Sameness == snLookAlike) {
        return Format(_("--output %s looks like a copy of the SOURCE %s (same size, time stamp "
                        "and first 64 KiB), so it is not replaced"),
                      {output, input.Name});
    }
    return Format(_("--output %s is the SOURCE %s"), {output, input.Name});
}

void CheckPlannedTargets(const TBatchRequest& request, const TBatchInputs& inputs) {
    if (inputs.Empty()) return;
    for (std::size_t index = 0; index < request.Sources.size(); ++index) {
        const TSourceJob job = PlanJob(request, index);
        std::vector<TRunFile> targets;
        if (job.Target) {
            targets.push_back(*job.Target);
        } else if (job.Sink == skChainFile) {
            // Whether the source is decompressed only its first bytes tell: both names count.
            targets.push_back(ChainFileOf(job, false));
            if (WithoutCompressedExtension(job.FileName) != job.FileName) {
                targets.push_back(ChainFileOf(job, true));
            }
        }
        for (const TRunFile& target : targets) {
            const std::optional<TBatchInputs::TMatch> reached = inputs.Reached(target);
            if (!reached) continue;
            if (request.Output) throw EUsageError(OutputClashText(TargetNameOf(target), *reached));
            throw EUsageError(job.SourceName + " -> " + TargetNameOf(target) + ": " +
                              ClashText(*reached));
        }
        // Every source of a batch has the one FASTA file of --output: it is looked at once.
        if (job.Sink == skSharedFasta || job.Sink == skSharedFeatures) break;
    }
}
