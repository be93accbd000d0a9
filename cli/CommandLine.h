// What a command line of ravelind-extract asks for.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "methods/ExtractionMethods.h"

// The source name that stands for standard input, and the target name for standard output.
inline constexpr std::string_view kStandardStream = "-";

enum TCommandKind {
    ckExtract,  // run the batch
    ckHelp,     // print the usage and exit 0
    ckVersion,  // print the version and exit 0
};

struct TCommandLine {
    TCommandKind Kind = ckExtract;
    TExtractionMethod Method = emAuto;
    // As typed; with the column method each is known to convert, and the run converts them as
    // the window's run does.
    TColumnParameters Parameters;
    std::optional<std::string> Output;     // -o: the one target, "-" for standard output
    std::optional<std::string> Directory;  // -d: the folder every target is written into
    bool Quiet = false;
    bool AllRecords = false;  // every record of a source, each in a file of its own
    bool Fasta = false;       // FASTA entries instead of chain files
    // Of the FASTA lines (0 puts a chain on one line); none: each record's database's width.
    std::optional<std::size_t> Width;
    bool KeepCase = false;             // FASTA: the letters as the record has them
    bool Gzip = false;                 // standard output gzip-compressed, as ".gz" targets are
    std::vector<std::string> Ids;      // --id: only the records of these identifiers
    std::vector<std::string> IdFiles;  // --ids: files of such identifiers; "-" is standard input
    std::vector<std::string> Sources;  // in the order given; "-" is standard input
    std::string Text;                  // what --help or --version prints
};

// A command line that asks for nothing that can be done; the message is one line, without the
// program's name.
class EUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name; for --help and --version the text to print is
// the usage, or "ravelind-extract VERSION". Throws EUsageError for an unknown option or method, a
// missing or malformed value, no SOURCE, "-" given twice, --output with --directory, --output
// with several sources or with --all-records (both need --fasta), standard input with
// --all-records but neither --fasta nor --directory, --width or --keep-case without --fasta,
// --ids reading standard input when a SOURCE does too, an --id that holds a line break, and a
// column method's parameter that does not convert ("--indentation: '1O' is not a valid
// integer value").
TCommandLine ParseCommandLine(std::span<const char* const> arguments);

// The name by which --method takes `method`.
std::string MethodNameOf(TExtractionMethod method);
