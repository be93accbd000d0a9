// The files a batch reads, its sources and its IDs files, known by what they reach, so that no
// target of the batch is one of them under any name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BatchRequest.h"
#include "io/FileIdentity.h"
#include "io/RunFile.h"
#include "io/RunFileAccess.h"

class TBatchInputs {
  public:
    // Looks at every source and IDs file of `request` that is a regular file now; one that is
    // missing, or cannot be looked at, is left to its run to report.
    explicit TBatchInputs(const TBatchRequest& request);

    // An input that a target reaches.
    struct TMatch {
        std::string Name;      // as messages name it: the argument, or "standard input"
        bool IdsFile = false;  // an IDs file, not a SOURCE
        TSameness Sameness = snSameFile;
    };

    // The first input (sources before IDs files, in their order) that `target` is, by any name
    // or by the sameness net (SamenessOf); nothing when it is none, or is missing.
    std::optional<TMatch> Reached(const TRunFile& target) const;

    // Whether the batch reads any regular file that a target could be.
    bool Empty() const noexcept { return inputs_.empty(); }

  private:
    struct TInput {
        TRunFile File;
        std::string Name;
        bool IdsFile;
        TFileIdentity Identity;
    };

    std::vector<TInput> inputs_;
    // The inputs by inode, which every rule of identity needs equal, and by size: the net needs
    // that equal. A batch of many sources asks for each target without a pass over all of them.
    std::unordered_multimap<ino_t, std::size_t> byInode_;
    std::unordered_multimap<off_t, std::size_t> bySize_;
};

// What a target that reaches `input` is, after "SOURCE -> TARGET: ": "the target is the SOURCE
// a.gb", or that it looks like a copy of it, or "the target is the --ids file ids.txt".
std::string ClashText(const TBatchInputs::TMatch& input);

// The same for the target --output NAME: "--output a.gb is the SOURCE a.gb", and so on.
std::string OutputClashText(std::string_view output, const TBatchInputs::TMatch& input);

// Throws EUsageError when a target that the plan names before any record is read is an input of
// the batch (TBatchInputs), by any name or by the sameness net, so that nothing is opened or
// written: the fixed target of a job (--output, standard output, the source's FASTA file), or the
// chain file named after a source. Records' files are named as their records are read; the
// batch checks each as it begins.
void CheckPlannedTargets(const TBatchRequest& request, const TBatchInputs& inputs);
