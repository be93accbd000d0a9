// One source of a batch: where it is read from, which sink takes its chains, the name of every
// target, and how messages name both.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "BatchRequest.h"
#include "WrittenTargets.h"
#include "io/RunFile.h"
#include "run/RecordSinks.h"

// Where a source's chains go.
enum TSinkKind {
    skChainFile,       // the first record's chain into one file
    skRecordFiles,     // every record's chain into a file of its own
    skFasta,           // every entry into the source's own FASTA file
    skSharedFasta,     // every entry into the one --output file all sources share
    skFeatures,        // every feature's entry into the source's own FASTA file
    skSharedFeatures,  // every feature's entry into the one --output file
    skCheck,           // the translations checked, nothing written
};

struct TSourceJob {
    std::size_t Index = 0;   // of its SOURCE argument
    std::string SourceName;  // the argument, or "standard input"
    TRunFile Source;
    TSinkKind Sink = skChainFile;
    // The one target when it does not depend on the records: --output, standard output for
    // standard input without --directory, or the source's FASTA file.
    std::optional<TRunFile> Target;
    // Where the targets named after the source go: --directory, or the source's folder.
    std::string Folder;
    std::string FileName;  // the source's file name; "stdin" for standard input
    // What the names of its FASTA file and record files begin with: the file name without the
    // ending of a compressed format (".gz", ".xz", ".bz2", ".zst") and without its extension.
    std::string Stem;
};

// How messages name the SOURCE argument `source`: as given, or "standard input".
std::string SourceNameOf(std::string_view source);

// What the SOURCE argument "-" reads: standard input, or what the front end handed the batch.
TRunFile StandardInputOf(const TBatchRequest& request);

// How messages name a target: its path, or "standard output".
std::string TargetNameOf(const TRunFile& target);

// The job for the SOURCE argument number `index`. The FASTA file is STEM.fasta in the job's
// folder; of proteins STEM.faa, of the bases of features STEM.ffn.
TSourceJob PlanJob(const TBatchRequest& request, std::size_t index);

// Whether the job's chains go to standard output, which a closed pipe ends the batch on.
bool WritesStandardOutput(const TSourceJob& job);

// The chain file named after the job's source in its folder (DeriveTargetName), the source's
// name taken without the extension of its compression when it is `decompressed`.
std::string ChainFileOf(const TSourceJob& job, bool decompressed);

// The identifier of a record's entry and file: the record's own, else STEM_N.
std::string EntryIdOf(const TSourceJob& job, const TRecordInfo& record);

// The file the chain of `record` (named by its entry's identifier) goes into:
// - the job's fixed target, when it has one;
// - for one chain, the name the window proposes (DeriveTargetName) in the job's folder, the
//   source's name taken without the ending of a compressed format when it is `decompressed`
//   ("stdin.ptn" for standard input);
// - for a file a record, STEM.ID.ptn in the job's folder, every byte of the ID outside A-Z, a-z,
//   0-9, '.', '_' and '-' replaced by '_', and "_2", "_3", ... added to the ID while the name
//   reaches a file this job's source has already written (`written`); the ID is shortened so
//   that the file's name fits 255 bytes.
TRunFile TargetOf(const TSourceJob& job, const TRecordInfo& record, bool decompressed,
                  const TWrittenTargets& written);
