// What each option of the command line sets, and which combinations are refused.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "MethodNames.h"

namespace {

// A parsed command line in one comparable line.
std::string Describe(const TCommandLine& commandLine) {
    std::string text = commandLine.Kind == ckHelp      ? "help"
                       : commandLine.Kind == ckVersion ? "version"
                                                       : "extract";
    text += ' ';
    text += MethodNameOf(commandLine.Method);
    const TColumnParameters& parameters = commandLine.Parameters;
    text += " [" + parameters.Indentation + "|" + parameters.BlockLength + "|" +
            parameters.BlockSeparation + "]";
    if (commandLine.Output) text += " -o " + *commandLine.Output;
    if (commandLine.Directory) text += " -d " + *commandLine.Directory;
    if (commandLine.Quiet) text += " quiet";
    if (commandLine.AllRecords) text += " all";
    if (commandLine.Fasta) {
        text += " fasta/" + (commandLine.Width ? std::to_string(*commandLine.Width) : "db");
        if (commandLine.KeepCase) text += " keep-case";
    }
    for (const std::string& id : commandLine.Ids) text += " id=" + id;
    for (const std::string& file : commandLine.IdFiles) text += " ids=" + file;
    for (const std::string& source : commandLine.Sources) text += " <" + source + ">";
    return text;
}

std::string Parse(const std::vector<const char*>& arguments) {
    try {
        return Describe(ParseCommandLine(arguments));
    } catch (const EUsageError& error) {
        return std::string("usage error: ") + error.what();
    }
}

struct TParseCase {
    const char* Name;
    std::vector<const char*> Arguments;
    std::string Expected;
};

std::ostream& operator<<(std::ostream& out, const TParseCase& row) { return out << row.Name; }

const TParseCase kCases[] = {
    {"defaults_by_record_layout", {"P01.gb"}, "extract auto [10|10|1] <P01.gb>"},
    {"auto", {"-m", "auto", "P01.gb"}, "extract auto [10|10|1] <P01.gb>"},
    {"filter", {"-m", "filter", "P01.gb"}, "extract filter [10|10|1] <P01.gb>"},
    {"method_attached", {"-mfilter", "P01.gb"}, "extract filter [10|10|1] <P01.gb>"},
    {"method_long", {"--method=column", "P01.gb"}, "extract column [10|10|1] <P01.gb>"},
    {"last_method_counts", {"-m", "filter", "-m", "column", "a"}, "extract column [10|10|1] <a>"},
    // Another method would leave the column method's parameters unused, in silence.
    {"parameter_of_another_method",
     {"-i", "5", "a"},
     "usage error: --indentation needs -m column; the method is auto"},
    {"parameters_of_another_method",
     {"-m", "filter", "-s", "abc", "--block-length", "$A", "a"},
     "usage error: --block-length needs -m column; the method is filter"},
    {"negative_parameter", {"-m", "column", "-i", "-3", "a"}, "extract column [-3|10|1] <a>"},
    {"empty_parameter_after_equals",
     {"--indentation=", "a"},
     "usage error: --indentation needs -m column; the method is auto"},
    {"column_parameters_as_typed",
     {"-m", "column", "-i", " 9", "--block-length", "$A", "-s", " +7", "a"},
     "extract column [ 9|$A| +7] <a>"},
    // The column method's texts are converted before anything is opened.
    {"column_empty_parameter",
     {"-m", "column", "-i", "", "a"},
     "usage error: --indentation: '' is not a valid integer value"},
    {"column_empty_parameter_after_equals",
     {"--indentation=", "-m", "column", "a"},
     "usage error: --indentation: '' is not a valid integer value"},
    {"column_parameter_not_a_number",
     {"-m", "column", "-b", "1O", "a"},
     "usage error: --block-length: '1O' is not a valid integer value"},
    {"output", {"-o", "out.txt", "a"}, "extract auto [10|10|1] -o out.txt <a>"},
    {"standard_streams", {"-o", "-", "-"}, "extract auto [10|10|1] -o - <->"},
    {"directory", {"-d", "out", "a", "b"}, "extract auto [10|10|1] -d out <a> <b>"},
    {"quiet", {"--quiet", "a"}, "extract auto [10|10|1] quiet <a>"},
    {"options_after_sources", {"a", "-q", "b"}, "extract auto [10|10|1] quiet <a> <b>"},
    {"sources_after_double_dash", {"-q", "--", "-m", "-"}, "extract auto [10|10|1] quiet <-m> <->"},
    {"help", {"-h"}, "help auto [10|10|1]"},
    {"help_among_others", {"a", "--help"}, "help auto [10|10|1] <a>"},
    {"version", {"-V"}, "version auto [10|10|1]"},
    {"version_long", {"--version"}, "version auto [10|10|1]"},
    {"no_source", {}, "usage error: no SOURCE given"},
    {"standard_input_twice",
     {"-", "a", "-"},
     "usage error: standard input (\"-\") given as SOURCE more than once"},
    {"output_with_directory",
     {"-o", "x", "-d", "y", "a"},
     "usage error: --output excludes --directory"},
    {"output_with_several_sources",
     {"-o", "x", "a", "b"},
     "usage error: --output takes a single SOURCE (--directory or --fasta take several)"},
    {"all_records", {"--all-records", "a"}, "extract auto [10|10|1] all <a>"},
    {"fasta", {"--fasta", "a"}, "extract auto [10|10|1] fasta/db <a>"},
    {"fasta_width", {"--fasta", "--width=0", "a"}, "extract auto [10|10|1] fasta/0 <a>"},
    {"fasta_of_several_into_one",
     {"--fasta", "-a", "-o", "all.fa", "a", "b"},
     "extract auto [10|10|1] -o all.fa all fasta/db <a> <b>"},
    {"fasta_of_standard_input", {"-a", "--fasta", "-"}, "extract auto [10|10|1] all fasta/db <->"},
    {"records_of_standard_input_into_a_folder",
     {"-a", "-d", "out", "-"},
     "extract auto [10|10|1] -d out all <->"},
    {"output_with_all_records",
     {"-a", "-o", "x", "a"},
     "usage error: --output with --all-records needs --fasta (each chain gets a file)"},
    {"records_of_standard_input_without_folder",
     {"-a", "-"},
     "usage error: standard input with --all-records needs --directory for its files (or "
     "--fasta)"},
    {"fasta_keeping_case",
     {"--keep-case", "-f", "-w", "60", "a"},
     "extract auto [10|10|1] fasta/60 keep-case <a>"},
    {"keep_case_without_fasta", {"--keep-case", "a"}, "usage error: --keep-case requires --fasta"},
    {"ids_in_their_order",
     {"--id", "B.1", "a", "--ids", "-", "--id=A", "--ids", "list.txt"},
     "extract auto [10|10|1] id=B.1 id=A ids=- ids=list.txt <a>"},
    {"ids_of_standard_input_and_source",
     {"--ids", "-", "-"},
     "usage error: standard input (\"-\") given both as SOURCE and to --ids"},
    {"id_with_line_break",
     {"--id", "A\nB", "a"},
     "usage error: --id: an ID cannot hold a line break"},
    {"empty_id", {"--id", "A", "--id", "", "a"}, "usage error: --id: an ID cannot be empty"},
    // --gzip is for standard output; a named target says its compression by its name.
    {"gzip_to_standard_output", {"--gzip", "-o", "-", "a"}, "extract auto [10|10|1] -o - <a>"},
    {"gzip_of_standard_input", {"--gzip", "-", "a"}, "extract auto [10|10|1] <-> <a>"},
    {"gzip_with_a_named_target",
     {"--gzip", "-f", "-o", "plain.fa", "a"},
     "usage error: --gzip is for standard output; a named target is compressed when its name "
     "ends in \".gz\""},
    {"gzip_with_targets_named_after_sources",
     {"--gzip", "a"},
     "usage error: --gzip is for standard output; a named target is compressed when its name "
     "ends in \".gz\""},
    {"gzip_into_a_folder",
     {"--gzip", "-d", "out", "-"},
     "usage error: --gzip is for standard output; a named target is compressed when its name "
     "ends in \".gz\""},
    {"width_without_fasta", {"-w", "3", "a"}, "usage error: --width requires --fasta"},
    // Eighteen digits are any count of bytes; nineteen may not fit one.
    {"width_of_eighteen_digits",
     {"--fasta", "-w", "999999999999999999", "a"},
     "extract auto [10|10|1] fasta/999999999999999999 <a>"},
    {"width_of_nineteen_digits",
     {"--fasta", "-w", "1000000000000000000", "a"},
     "usage error: --width: '1000000000000000000' is not a whole number of 0 or more"},
    // "-" is standard input, not the end of the options that "--" is.
    {"empty_parameter_after_standard_input",
     {"-", "--indentation=", "-m", "column", "b"},
     "usage error: --indentation: '' is not a valid integer value"},
    {"width_not_a_number",
     {"--fasta", "-w", "x", "a"},
     "usage error: --width: 'x' is not a whole number of 0 or more"},
    {"empty_directory", {"-d", "", "a"}, "usage error: --directory: the folder's name is empty"},
    {"unknown_method",
     {"-m", "Column", "a"},
     "usage error: --method: Column not in {auto,column,filter}"},
    {"unknown_option",
     {"--colour", "a"},
     "usage error: The following argument was not expected: --colour"},
    {"missing_value", {"a", "-o"}, "usage error: --output: a value is missing"},
};

class CommandLineParse : public testing::TestWithParam<TParseCase> {};

TEST_P(CommandLineParse, GivesTheRequest) {
    EXPECT_EQ(Parse(GetParam().Arguments), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineParse, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
