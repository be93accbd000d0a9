// One source of a batch: where it is read from, where its chains go, and how messages name both.
#pragma once

#include <optional>
#include <string>

#include "CommandLine.h"
#include "ExtractionRun.h"

struct TSourceJob {
    std::string SourceName;  // the argument, or "standard input"
    TRunFile Source;
    // The one target when it is fixed before the run: --output, or standard output for
    // standard input without --directory.
    std::optional<TRunFile> Target;
    // Where the targets named after the source go: --directory, or the source's folder.
    std::string Folder;
    std::string FileName;  // the source's file name; "stdin" for standard input
};

// How messages name a target: its path, or "standard output".
std::string TargetNameOf(const TRunFile& target);

// The job for the SOURCE argument `source`.
TSourceJob PlanJob(const TCommandLine& commandLine, const std::string& source);

// The chain file proposed for the job's source, when the target is not fixed: the name the
// window proposes (DeriveTargetName) in the job's folder, the source's name taken without a
// trailing ".gz" when it was decompressed ("stdin.ptn" for standard input).
std::string ChainTargetOf(const TSourceJob& job, bool decompressed);

// What the names of a job's FASTA file and record files begin with: the source's file name
// without a trailing ".gz" and without its extension.
std::string StemOf(const TSourceJob& job);

// The FASTA file proposed for the job's source: STEM.fasta in the job's folder.
std::string FastaTargetOf(const TSourceJob& job);

// The file of one record: STEM.ID.ptn in the job's folder, with every byte of `id` outside
// A-Z, a-z, 0-9, '.', '_' and '-' replaced by '_'.
std::string RecordTargetOf(const TSourceJob& job, std::string_view id);
