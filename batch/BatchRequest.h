// What a batch is asked to do, as a front end fills it in: the command line from its options, the
// Python package from its arguments.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "io/RunFile.h"
#include "methods/ExtractionMethods.h"
#include "run/FeatureSinks.h"

// The source name that stands for standard input, and the target name for standard output.
inline constexpr std::string_view kStandardStream = "-";

struct TBatchRequest {
    TExtractionMethod Method = emAuto;
    // As typed; with the column method each is known to convert before the batch begins, and the
    // run converts them as the window's run does.
    TColumnParameters Parameters;
    // The column method's parameters that were given, by the names the front end took them by
    // ("--indentation"): with another method they would go unused.
    std::vector<std::string> ParametersGiven;
    std::optional<std::string> Output;     // the one target, "-" for standard output
    std::optional<std::string> Directory;  // the folder every target is written into
    bool AllRecords = false;               // every record of a source, each in a file of its own
    bool Fasta = false;                    // FASTA entries instead of chain files
    // Of the FASTA lines (0 puts a chain on one line); none: each record's database's width.
    std::optional<std::size_t> Width;
    bool KeepCase = false;             // FASTA: the letters as the record has them
    bool Gzip = false;                 // standard output gzip-compressed, as ".gz" targets are
    std::vector<std::string> Ids;      // only the records of these identifiers
    std::vector<std::string> IdFiles;  // files of such identifiers; "-" is standard input
    std::vector<std::string> Sources;  // in the order given; "-" is standard input
    // The features of each record as FASTA entries instead of its chain (or, foCheck, their
    // translations checked, nothing written); FASTA's rules hold as with Fasta.
    std::optional<TFeatureOutput> Features;
    std::vector<std::string> FeatureKeys;  // foOtherBases: the keys
    // How many sources may run at once (0: one a processor); the files, the report and the status
    // are those of a run one after the other.
    std::size_t Jobs = 1;
    // The descriptors that "-" stands for: standard input and output, unless a front end hands
    // the batch files it holds open.
    int InputDescriptor = STDIN_FILENO;
    int OutputDescriptor = STDOUT_FILENO;
    // Where set, the source "-" is read through it instead of InputDescriptor: a stream that a
    // front end delivers, such as a Python file object without a descriptor.
    std::shared_ptr<TSourceReader> InputReader;
};

// A request that asks for nothing that can be done; the message is one line, without the
// program's name.
class EUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
