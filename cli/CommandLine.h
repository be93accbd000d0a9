// What a command line of ravelind-extract asks for.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRequest.h"

enum TCommandKind {
    ckExtract,  // run the batch
    ckHelp,     // print the usage and exit 0
    ckVersion,  // print the version and exit 0
};

// The batch's request as the options give it, and what only the command line asks.
struct TCommandLine : TBatchRequest {
    TCommandKind Kind = ckExtract;
    bool Quiet = false;
    std::string Text;  // what --help or --version prints
};

// Reads the arguments after the program's name; for --help and --version the text to print is
// the usage, or "ravelind-extract VERSION". Throws EUsageError for an unknown option or method, a
// missing or malformed value, no SOURCE, "-" given twice, --output with --directory, --output
// with several sources or with --all-records (both need --fasta), standard input with
// --all-records but neither --fasta nor --directory, --width or --keep-case without --fasta,
// --ids reading standard input when a SOURCE does too, an --id that holds a line break, and a
// column method's parameter that does not convert ("--indentation: '1O' is not a valid
// integer value"): the batch's CheckRequest.
TCommandLine ParseCommandLine(std::span<const char* const> arguments);
