// The command line, parsed by CLI11.
#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HelpFormatter.h"
#include "MethodNames.h"
#include "ParserErrors.h"
#include "RequestChecks.h"
#include "Translation.h"
#include "methods/ColumnMethod.h"

#include <CLI/CLI.hpp>

namespace {

constexpr const char* kProgramName = "ravelind-extract";

constexpr const char* kFooter = N_(
    R"(The default method, auto, reads each record by the layout its first line shows:
the section starts at ORIGIN (GenBank/GenPept) or SQ (EMBL/ENA, UniProtKB),
whatever follows the word, its lines keep what the filter keeps, and a lone CR
ends a line too. The column method's parameters are taken as typed in the
window's fields; each must be a number the window takes (checked before any
SOURCE is opened). Only -m column takes them.

SOURCE "-" is standard input; its target is standard output, or stdin.ptn in
DIR. Any other SOURCE's target is its name with the extension replaced by "ptn"
(P01.gb gives P01.ptn, readme gives readme.ptn), beside it or in DIR; --output
names the one target of a single SOURCE instead. An existing target is replaced
once the source's sequence section has been found. A source that begins with
the magic number of gzip, xz, bzip2 or zstd is decompressed as it is read, and
a trailing ".gz", ".xz", ".bz2" or ".zst" is dropped before its target's name
is made (gbpri1.seq.gz gives gbpri1.ptn). A --output whose name ends so is
written compressed in that format.

--all-records writes each record's chain to STEM.ID.ptn, where STEM is the
source's file name without that ending and its extension, and ID the record's
VERSION, ACCESSION or LOCUS (else STEM_N). --fasta writes FASTA entries
">ID DEFINITION" instead, into STEM.fasta, or into the one --output for every
SOURCE.

Exit status: 0 when every source was extracted, 1 when any failed (each failure
is reported on standard error; the other sources are still run), 2 for a usage
error. See ravelind-extract(1) for the methods and every message.)");

// A line width: decimal digits only, small enough for any count of bytes.
std::string WidthText(const std::string& text) {
    const bool digitsOnly = !text.empty() && text.size() <= 18 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
    return digitsOnly ? std::string()
                      : Format(_("'%s' is not a whole number of 0 or more"), {text});
}

// Turns "--name=" into "--name" and an empty value: CLI11 would take the next argument as the
// value instead, and an empty parameter text is one the window accepts as well.
std::vector<std::string> WithEmptyValuesSpelledOut(std::span<const char* const> arguments) {
    std::vector<std::string> spelledOut;
    bool optionsEnded = false;
    for (const char* argument : arguments) {
        const std::string_view text(argument);
        if (text == "--") optionsEnded = true;
        if (!optionsEnded && text.starts_with("--") && text.ends_with('=') &&
            text.find('=') == text.size() - 1) {
            spelledOut.emplace_back(text.substr(0, text.size() - 1));
            spelledOut.emplace_back();
        } else {
            spelledOut.emplace_back(text);
        }
    }
    return spelledOut;
}

// A method's name, as --method takes it.
std::string MethodText(const std::string& text) {
    if (MethodNamed(text)) return {};
    std::string names;
    for (const std::string_view name : kMethodNames) {
        names += (names.empty() ? "" : ",") + std::string(name);
    }
    return Format(_("%s not in %s"), {text, "{" + names + "}"});
}

std::string VersionText() { return std::string(kProgramName) + " " + RAVELIND_VERSION; }

// The options that write features instead of chains, as typed.
struct TFeatureOptions {
    bool Proteins = false;
    bool CodingBases = false;
    bool Translate = false;
    bool Check = false;
    std::optional<std::string> Keys;  // --features
};

constexpr std::string_view kFeatureOptionNames[] = {"--proteins", "--cds", "--features",
                                                    "--translate", "--check-translations"};

// Whether the arguments ask for features: --width and --keep-case then need no --fasta, since
// features are written as FASTA entries too.
bool AsksForFeatures(const std::vector<std::string>& typed) {
    for (const std::string& argument : typed) {
        if (argument == "--") return false;
        const std::string_view name = std::string_view(argument).substr(0, argument.find('='));
        if (std::find(std::begin(kFeatureOptionNames), std::end(kFeatureOptionNames), name) !=
            std::end(kFeatureOptionNames)) {
            return true;
        }
    }
    return false;
}

// The one feature output the options ask for, and its keys. Throws EUsageError for more than
// one.
void TakeFeatureOptions(const TFeatureOptions& options, TCommandLine& commandLine) {
    const auto count =
        std::ranges::count(std::array{options.Proteins, options.CodingBases, options.Translate,
                                      options.Check, options.Keys.has_value()},
                           true);
    if (count > 1) {
        throw EUsageError(
            _("--proteins, --cds, --features, --translate and --check-translations exclude each "
              "other"));
    }
    if (options.Proteins) commandLine.Features = foProteins;
    if (options.CodingBases) commandLine.Features = foCodingBases;
    if (options.Translate) commandLine.Features = foTranslations;
    if (options.Check) commandLine.Features = foCheck;
    if (options.Keys) {
        commandLine.Features = foOtherBases;
        std::string_view keys = *options.Keys;
        while (!keys.empty()) {
            const std::size_t comma = std::min(keys.find(','), keys.size());
            if (comma > 0) commandLine.FeatureKeys.emplace_back(keys.substr(0, comma));
            keys.remove_prefix(std::min(comma + 1, keys.size()));
        }
    }
}

// Builds the parser that fills `commandLine`, `method` and `features`; --width and --keep-case
// need --fasta unless `featuresAsked`.
std::unique_ptr<CLI::App> MakeParser(TCommandLine& commandLine, std::string& method,
                                     TFeatureOptions& features, bool featuresAsked) {
    auto app = std::make_unique<CLI::App>(
        _("Writes the residue letters of the sequence section of each SOURCE, a record in\n"
          "GenBank/GenPept, EMBL/ENA or UniProtKB flat-file layout (as text or as an HTML\n"
          "page), into a protein chain file (.ptn).\n"),
        kProgramName);
    app->footer(_(kFooter));
    const auto formatter = std::make_shared<THelpFormatter>();
    app->formatter(formatter);
    formatter->column_width(32);
    formatter->label("REQUIRED", "");
    // TRANSLATORS: the headings of --help, before "ravelind-extract [OPTIONS] SOURCE...", above
    // SOURCE, above the options.
    formatter->label("Usage", _("Usage"));
    formatter->label("OPTIONS", _("OPTIONS"));
    formatter->label("Positionals", _("Positionals"));
    // TRANSLATORS: in --help below an option that needs another: "Needs: --fasta".
    formatter->label("Needs", _("Needs"));
    app->option_defaults()->group(_("Options"));
    app->add_option("-m,--method", method,
                    _("auto|column|filter: each record by its own layout (default), the column "
                      "method or the filter"))
        ->option_text("METHOD")
        ->check(CLI::Validator(MethodText, ""))
        ->take_last();
    TColumnParameters& parameters = commandLine.Parameters;
    app->add_option("-i,--indentation", parameters.Indentation,
                    Format(_("Column method: indentation (default \"%s\")"), {kDefaultIndentation}))
        ->option_text("TEXT")
        ->take_last();
    app->add_option(
           "-b,--block-length", parameters.BlockLength,
           Format(_("Column method: block length (default \"%s\")"), {kDefaultBlockLength}))
        ->option_text("TEXT")
        ->take_last();
    app->add_option(
           "-s,--block-separation", parameters.BlockSeparation,
           Format(_("Column method: block separation (default \"%s\")"), {kDefaultBlockSeparation}))
        ->option_text("TEXT")
        ->take_last();
    CLI::Option* output = app->add_option("-o,--output", commandLine.Output,
                                          _("The target, as given; \"-\" is standard output"))
                              ->option_text("TARGET")
                              ->take_last();
    app->add_option("-d,--directory", commandLine.Directory, _("Write each target into DIR"))
        ->option_text("DIR")
        ->take_last()
        ->excludes(output);
    app->add_option("-j,--jobs", commandLine.Jobs,
                    _("Sources run at once (default 1; 0: one a processor); the same files, "
                      "messages and status as one after the other"))
        ->option_text("N")
        ->check(CLI::Validator(WidthText, ""))
        ->take_last();
    app->add_flag("-q,--quiet", commandLine.Quiet, _("No progress display"));
    app->add_flag("-a,--all-records", commandLine.AllRecords,
                  _("Every record of a SOURCE, not only the first"));
    CLI::Option* fasta =
        app->add_flag("-f,--fasta", commandLine.Fasta, _("FASTA entries instead of chain files"));
    CLI::Option* width =
        app->add_option("-w,--width", commandLine.Width,
                        _("FASTA: residues a line (default: the database's, 70 for NCBI, 60 for "
                          "ENA and UniProtKB; 0: a chain on one line)"))
            ->option_text("N")
            ->check(CLI::Validator(WidthText, ""))
            ->take_last();
    CLI::Option* keepCase =
        app->add_flag("--keep-case", commandLine.KeepCase,
                      _("FASTA: the letters as the record has them, not in upper case"));
    if (!featuresAsked) {
        width->needs(fasta);
        keepCase->needs(fasta);
    }
    app->add_flag("--gzip", commandLine.Gzip,
                  _("Standard output gzip-compressed, as a TARGET ending in \".gz\" is"));
    app->add_flag("--proteins", features.Proteins,
                  _("Each CDS's /translation, as NCBI's translated_cds.faa (into STEM.faa)"));
    app->add_flag("--cds", features.CodingBases,
                  _("Each CDS's bases, as NCBI's cds_from_genomic.fna (into STEM.ffn)"));
    app->add_option("--features", features.Keys,
                    _("The bases of the features of these keys (rRNA,tRNA,...; into STEM.ffn)"))
        ->option_text("KEY[,KEY...]")
        ->take_last();
    app->add_flag("--translate", features.Translate,
                  _("Each CDS translated from its bases by its genetic code (into STEM.faa)"));
    app->add_flag("--check-translations", features.Check,
                  _("Each CDS's /translation against its bases' translation; writes nothing"));
    app->add_option("--id", commandLine.Ids,
                    _("Only the records of this ACCESSION.VERSION, ACCESSION or entry name "
                      "(features: also a CDS of this /protein_id or /locus_tag; repeatable)"))
        ->option_text("ID")
        ->allow_extra_args(false);
    app->add_option("--ids", commandLine.IdFiles,
                    _("Only the records of the IDs in FILE, one a line (\"-\": standard input)"))
        ->option_text("FILE")
        ->allow_extra_args(false);
    // Set last, so that the help lists them last.
    app->set_help_flag("-h,--help", _("Print this help and exit"));
    app->set_version_flag("-V,--version", VersionText(), _("Print the version and exit"));
    app->add_option("SOURCE", commandLine.Sources, _("Record files; \"-\" is standard input"))
        ->required();
    return app;
}

}  // namespace

TCommandLine ParseCommandLine(std::span<const char* const> arguments) {
    TCommandLine commandLine;
    std::string method = "auto";
    TFeatureOptions features;
    const std::vector<std::string> typed = WithEmptyValuesSpelledOut(arguments);
    const auto app = MakeParser(commandLine, method, features, AsksForFeatures(typed));
    // CLI11 takes the arguments last first, and uses them up.
    std::vector<std::string> parsed(typed.rbegin(), typed.rend());
    try {
        app->parse(parsed);
    } catch (const CLI::CallForHelp&) {
        commandLine.Kind = ckHelp;
        commandLine.Text = app->help();
        return commandLine;
    } catch (const CLI::CallForVersion&) {
        commandLine.Kind = ckVersion;
        commandLine.Text = VersionText();
        return commandLine;
    } catch (const CLI::ParseError& error) {
        throw EUsageError(ParserErrorMessage(*app, error, typed));
    }
    commandLine.Method = *MethodNamed(method);
    for (const char* option : {"--indentation", "--block-length", "--block-separation"}) {
        if (app->count(option) > 0) commandLine.ParametersGiven.emplace_back(option);
    }
    TakeFeatureOptions(features, commandLine);
    CheckRequest(commandLine);
    return commandLine;
}
