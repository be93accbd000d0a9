// The built ravelind-extract, started as a shell starts it: every option, the standard streams,
// batches, derived names, usage errors, help, version and the progress line on a terminal.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "ErrorMessages.h"
#include "Errors.h"
#include "ProgramRun.h"
#include "Records.h"
#include "TempFolder.h"
#include "io/FileHandle.h"
#include "run/ExtractionRun.h"

namespace {

// A record that only the filter recognises: its start marker is a bare "ORIGIN".
constexpr std::string_view kBareOriginRecord =
    "LOCUS       BARE\n"
    "ORIGIN\n"
    "        1 gatcctccat atacaacggt\n"
    "//\n";
// The record is closed by "//" but has no ORIGIN line, so a run on it fails for want of a start
// marker before its target is touched.
constexpr std::string_view kNoSection = "LOCUS       NONE\n//\n";
// Each usage error ends with this line, after the reason.
constexpr const char* kUsageHint = "Try 'ravelind-extract --help' for more information.\n";

// The tests start the program in a folder of their own and compare its exit status, its streams
// and the files it leaves. CoreResult runs the same extraction inside the test process, which
// gives an expected result that does not have to be spelled out in the test.
class RavelindExtractTest : public TCliTest {
  protected:
    void MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(Folder() / name);
    }

    // What the core itself writes for `source` with `settings`: the chain, or the message of its
    // error as the command line words it.
    std::string CoreResult(const std::string& source, const TRunSettings& settings) const {
        // The core gets a target of its own, so its chain can never be mistaken for the record.ptn
        // the program writes.
        const std::string target = PathOf("core.ptn");
        try {
            RunExtraction(source, target, settings);
        } catch (const std::exception& error) {
            // On an error whatever the core has written so far is left aside and the message is
            // returned instead. The "error: " in front is how the caller tells a message from a
            // chain.
            return "error: " + ErrorMessage(error);
        }
        return Read(target);
    }
};

// With no option at all the chain goes beside the source, and neither standard stream gets a byte.
TEST_F(RavelindExtractTest, OneFileGetsTheNameTheWindowProposes) {
    Write("P01.gb", kSmallRecord);
    const TProgramResult result = Extract({"P01.gb"});
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Errors, "");
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(Read(PathOf("P01.ptn")), kSmallResidues);
}

TEST_F(RavelindExtractTest, DerivedNamesBesideTheSourceAndInTheDirectory) {
    struct TName {
        std::string Source;
        std::string Beside;
        std::string InDirectory;
    };
    // Only the last extension is replaced: gbbct1.seq.gz keeps its .seq. A dot in a folder's name
    // does not count (a.b/readme), a leading dot starts no extension (.hidden), and a trailing dot
    // is replaced like an empty extension (name.). With --directory the source's own folder is
    // dropped. The source ending in .gz holds plain text here and is read all the same.
    const TName names[] = {
        {"P01.gb", "P01.ptn", "out/P01.ptn"},
        {"page.html", "page.ptn", "out/page.ptn"},
        {"in.d/P02.HTM", "in.d/P02.ptn", "out/P02.ptn"},
        {"a.b/readme", "a.b/readme.ptn", "out/readme.ptn"},
        {".hidden", ".hidden.ptn", "out/.hidden.ptn"},
        {"name.", "name.ptn", "out/name.ptn"},
        {"gbbct1.seq.gz", "gbbct1.seq.ptn", "out/gbbct1.seq.ptn"},
    };
    MakeFolder("in.d");
    MakeFolder("a.b");
    MakeFolder("out");
    std::vector<std::string> sources;
    for (const TName& name : names) {
        Write(name.Source, kSmallRecord);
        sources.push_back(name.Source);
    }
    TProgramResult result = Extract(sources);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Errors, "");
    // The second run repeats the same sources with the options put in front, so the files beside
    // the sources and those in the directory are checked together below.
    sources.insert(sources.begin(), {"-d", "out"});
    result = Extract(sources);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Errors, "");
    for (const TName& name : names) {
        SCOPED_TRACE(name.Source);
        EXPECT_EQ(Read(PathOf(name.Beside)), kSmallResidues);
        EXPECT_EQ(Read(PathOf(name.InDirectory)), kSmallResidues);
    }
}

TEST_F(RavelindExtractTest, OutputIsUsedExactlyAsGiven) {
    Write("P01.gb", kSmallRecord);
    for (const char* option : {"-o", "--output"}) {
        // The target carries the option's spelling, as in "chain-o" and "chain--output", so each
        // round checks a file that the other cannot have written.
        const std::string target = std::string("chain") + option;
        const TProgramResult result = Extract({option, target, "P01.gb"});
        EXPECT_EQ(result.ExitStatus, 0);
        EXPECT_EQ(Read(PathOf(target)), kSmallResidues);
        // A given name gets no extension added, and the derived name is not written as well.
        EXPECT_FALSE(Exists(PathOf(target + ".ptn")));
        EXPECT_FALSE(Exists(PathOf("P01.ptn")));
    }
}

// The method and the column method's parameters reach the run as the window passes them: the
// program writes what the core writes for the same settings, or fails with its message.
TEST_F(RavelindExtractTest, MethodAndParametersGiveTheCoresResult) {
    // Settings are what the core is run with for comparison. Where UsageError is set, the program
    // must stop with that message and the core's result is not looked at.
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        TRunSettings Settings;
        // A text of the column method that does not convert is refused before the run.
        std::string UsageError;
    };
    TRunSettings filter;
    filter.Method = emIntelligent;
    TRunSettings byLayout;
    // The program's default is the automatic method, whereas default TRunSettings stand for the
    // column method, as the row "column named" shows. The method therefore has to be set here.
    byLayout.Method = emAuto;
    // Method keeps its default, the column method; only the three texts differ. They stay texts
    // because the way a number is written, such as "$A" or "0x0A", is part of what is tested.
    const auto column = [](const char* indentation, const char* length, const char* separation) {
        TRunSettings settings;
        settings.Parameters = {indentation, length, separation};
        return settings;
    };
    // The rows that refuse parameters give several of them, and the message names the first. An
    // empty value still counts as given: -b "" is what the filter row is refused for. The method
    // is checked before the value, so "x" is not reported as a bad integer there. A parameter that
    // is left out keeps its default of 10, 10 or 1.
    const TCase cases[] = {
        {"defaults", {}, byLayout, ""},
        {"auto named", {"--method", "auto"}, byLayout, ""},
        // A column parameter given with another method would go unused: it is refused.
        {"auto refuses the parameters",
         {"-i", "x", "-b", "", "-s", "y"},
         byLayout,
         "--indentation needs -m column; the method is auto"},
        {"column named", {"--method", "column"}, {}, ""},
        {"filter", {"-m", "filter"}, filter, ""},
        {"filter refuses the parameters",
         {"-m", "filter", "-b", "", "-s", "y"},
         filter,
         "--block-length needs -m column; the method is filter"},
        {"indentation", {"-m", "column", "-i", "9"}, column("9", "10", "1"), ""},
        {"block length", {"-m", "column", "--block-length", "5"}, column("10", "5", "1"), ""},
        {"block separation", {"-m", "column", "-s", "2"}, column("10", "10", "2"), ""},
        {"hexadecimal",
         {"-m", "column", "-i", "$A", "-b", "0x0A", "-s", "x1"},
         column("$A", "0x0A", "x1"),
         ""},
        {"not an integer",
         {"-m", "column", "--indentation", "ten"},
         {},
         "--indentation: 'ten' is not a valid integer value"},
        {"empty after equals",
         {"-m", "column", "--block-separation="},
         {},
         "--block-separation: '' is not a valid integer value"},
        {"division by zero", {"-m", "column", "-b", "0", "-s", "0"}, column("10", "0", "0"), ""},
    };
    // The second record's bare ORIGIN is refused by the column method but read by the filter, so
    // the same rows reach both the success and the failure branch.
    for (const std::string_view record : {kSmallRecord, kBareOriginRecord}) {
        const std::string source = Write("record.gb", record);
        for (const TCase& row : cases) {
            // "LOCUS" and its seven spaces take 12 characters, so the five from there on tell the
            // records apart in a failure's trace, as with "BARE" and its line end.
            SCOPED_TRACE(std::string(row.Name) + " on " + std::string(record.substr(12, 5)));
            // A chain left by the row before would otherwise pass for this row's result, or break
            // the check that a refused run writes no file.
            std::filesystem::remove(PathOf("record.ptn"));
            std::vector<std::string> arguments = row.Options;
            arguments.emplace_back("record.gb");
            const TProgramResult result = Extract(arguments);
            const std::string expected = CoreResult(source, row.Settings);
            // This comes first because the core, run with the row's settings, may well succeed
            // where the command line refuses.
            if (!row.UsageError.empty()) {
                EXPECT_EQ(result.ExitStatus, 2);
                EXPECT_EQ(result.Errors, "ravelind-extract: " + row.UsageError + "\n" + kUsageHint);
                EXPECT_FALSE(Exists(PathOf("record.ptn")));
            } else if (expected.starts_with("error: ")) {
                EXPECT_EQ(result.ExitStatus, 1);
                // The 7 characters of "error: " are cut off, since Failure puts the message into
                // the program's own wording together with the source's name.
                EXPECT_EQ(result.Errors, Failure("record.gb", expected.substr(7)));
            } else {
                EXPECT_EQ(result.ExitStatus, 0);
                EXPECT_EQ(result.Errors, "");
                EXPECT_EQ(Read(PathOf("record.ptn")), expected);
            }
        }
    }
}

TEST_F(RavelindExtractTest, StandardInputToStandardOutput) {
    // A lone "-" reads standard input and, with no target given, writes to standard output.
    const TProgramResult result = Extract({"-"}, std::string(kSmallRecord));
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Errors, "");
    EXPECT_EQ(result.Output, kSmallResidues);
    // Standard input has no name to derive; in a directory it is stdin.ptn.
    MakeFolder("out");
    EXPECT_EQ(Extract({"-d", "out", "-"}, std::string(kSmallRecord)).ExitStatus, 0);
    EXPECT_EQ(Read(PathOf("out/stdin.ptn")), kSmallResidues);
    // And any file to standard output.
    Write("P01.gb", kSmallRecord);
    // An -o of "-" means standard output, so the chain of a named file appears there rather than
    // in P01.ptn.
    EXPECT_EQ(Extract({"-o", "-", "P01.gb"}).Output, kSmallResidues);
}

TEST_F(RavelindExtractTest, StandardInputFailuresAreNamedAsSuch) {
    // With no start marker there is nothing to write, so standard output stays empty.
    TProgramResult result = Extract({"-m", "filter", "-"}, std::string(kNoSection));
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, Failure("standard input", kNoStart));
    EXPECT_EQ(result.Output, "");
    // Here the section starts but never ends. Residues are written as they are read, so "gatc" is
    // already out when the missing end is noticed; only the exit status and the message tell the
    // caller that the chain is incomplete.
    result = Extract({"-"}, "ORIGIN      \n        1 gatc\n");
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, Failure("standard input", kNoEnd));
    EXPECT_EQ(result.Output, "gatc");
}

TEST_F(RavelindExtractTest, StandardOutputAppendedToIsNeverEmptied) {
    Write("P01.gb", kSmallRecord);
    const std::string all = Write("all.ptn", "before:");
    // One descriptor in append mode serves all three runs, as with ">>" in a shell. If the program
    // truncated its standard output, "before:" and the earlier chains would be lost. Both ways to
    // standard output are tried: -o - with a file, and "-" alone.
    const TFileHandle output(::open(all.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Extract({"-o", "-", "P01.gb"}, std::nullopt, output.Descriptor()).ExitStatus, 0);
    }
    EXPECT_EQ(Extract({"-"}, std::string(kSmallRecord), output.Descriptor()).ExitStatus, 0);
    EXPECT_EQ(Read(all), "before:" + std::string(kSmallResidues) + std::string(kSmallResidues) +
                             std::string(kSmallResidues));
}

TEST_F(RavelindExtractTest, AStandardOutputThatIsTheSourceIsRefused) {
    const std::string source = Write("P01.gb", kSmallRecord);
    // Standard output is the source file itself, opened for appending. The program has to compare
    // the open file with the source, since the name "-" gives nothing away.
    const TFileHandle output(::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const TProgramResult result = Extract({"-o", "-", "P01.gb"}, std::nullopt, output.Descriptor());
    // The status is 2 rather than 1: this is refused as a usage error before anything is written,
    // and so the source keeps its exact content.
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_EQ(result.Errors,
              "ravelind-extract: --output standard output is the SOURCE P01.gb\n"
              "Try 'ravelind-extract --help' for more information.\n");
    EXPECT_EQ(Read(source), kSmallRecord);
}

TEST_F(RavelindExtractTest, ABatchGoesOnPastAFailingSource) {
    Write("first.gb", kSmallRecord);
    Write("none.gb", kNoSection);
    Write("none.ptn", "older");
    Write("last.gb", kBareOriginRecord);
    MakeFolder("folder.gb");
    // The good sources stand first and last, with three different failures between them: no such
    // file, no sequence section, and a folder in place of a file.
    const TProgramResult result =
        Extract({"-m", "filter", "first.gb", "missing.gb", "none.gb", "folder.gb", "last.gb"});
    // One failed source is enough for status 1, even though the others were extracted.
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, Failure("missing.gb", "File not found") +
                                 Failure("none.gb", kNoStart) +
                                 Failure("folder.gb", "File access denied"));
    EXPECT_EQ(Read(PathOf("first.ptn")), kSmallResidues);
    EXPECT_EQ(Read(PathOf("last.ptn")), "gatcctccatatacaacggt");
    EXPECT_FALSE(Exists(PathOf("missing.ptn")));
    // The older chain survives because a target is not touched until its source has shown a start
    // marker.
    EXPECT_EQ(Read(PathOf("none.ptn")), "older");
}

TEST_F(RavelindExtractTest, AMissingDirectoryFailsEachSourceThatReachesItsTarget) {
    Write("a.gb", kSmallRecord);
    Write("none.gb", kNoSection);
    Write("b.gb", kSmallRecord);
    // The target is opened only after the start marker is found. So a.gb and b.gb fail on the
    // folder, while none.gb fails on its own content and never gets that far.
    const TProgramResult result = Extract({"-d", "missing", "a.gb", "none.gb", "b.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, TargetFailure("a.gb", "missing/a.ptn", "Invalid filename") +
                                 Failure("none.gb", kNoStart) +
                                 TargetFailure("b.gb", "missing/b.ptn", "Invalid filename"));
    // The program does not create the folder it is given.
    EXPECT_FALSE(Exists(PathOf("missing")));
}

TEST_F(RavelindExtractTest, ATargetWrittenEarlierInTheBatchIsNotReplaced) {
    MakeFolder("a");
    MakeFolder("b");
    MakeFolder("c");
    MakeFolder("out");
    Write("a/P01.gb", kSmallRecord);
    Write("b/P01.gb", kBareOriginRecord);
    Write("c/P01.gb", kSmallRecord);
    // Written before the batch: replaced as ever.
    Write("out/P01.ptn", "older");
    // All three sources derive out/P01.ptn. The first one replaces the older file, and the next
    // two are refused, each message naming the source as it was typed, "./out/../" included.
    const TProgramResult result =
        Extract({"-m", "filter", "-d", "out", "a/P01.gb", "b/P01.gb", "./out/../c/P01.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    const std::string refusal = "already written from a/P01.gb in this batch; not replaced";
    EXPECT_EQ(result.Errors, TargetFailure("b/P01.gb", "out/P01.ptn", refusal) +
                                 TargetFailure("./out/../c/P01.gb", "out/P01.ptn", refusal));
    // The second source holds a different chain, so this also shows that it did not overwrite the
    // first.
    EXPECT_EQ(Read(PathOf("out/P01.ptn")), kSmallResidues);
}

TEST_F(RavelindExtractTest, TheSameTargetUnderAnotherNameIsNotReplacedEither) {
    Write("P01.gb", kSmallRecord);
    std::filesystem::create_symlink("P01.gb", Folder() / "link.gb");
    // The link points to a file that does not exist until the first source of the batch has
    // written it.
    std::filesystem::create_symlink("P01.ptn", Folder() / "link.ptn");
    // The three targets are spelled P01.ptn, ./P01.ptn and link.ptn but are one file. Comparing
    // the names as text would miss that, and the chain would be written over twice.
    const TProgramResult result = Extract({"P01.gb", "./P01.gb", "link.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    const std::string refusal = "already written from P01.gb in this batch; not replaced";
    EXPECT_EQ(result.Errors, TargetFailure("./P01.gb", "./P01.ptn", refusal) +
                                 TargetFailure("link.gb", "link.ptn", refusal));
    // Standard output redirected to a file is that file, too.
    const TFileHandle output(::open(PathOf("P01.ptn").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    // Truncating on opening has emptied the chain of the first run. Standard input now fills that
    // file through the descriptor, after which P01.gb derives the same file as its target and is
    // refused.
    const TProgramResult redirected = Extract({"-m", "filter", "-", "P01.gb"},
                                              std::string(kBareOriginRecord), output.Descriptor());
    EXPECT_EQ(redirected.ExitStatus, 1);
    EXPECT_EQ(redirected.Errors,
              TargetFailure("P01.gb", "P01.ptn",
                            "already written from standard input in this batch; not replaced"));
    // The chain from standard input is still there, all 20 residues of it.
    EXPECT_EQ(Read(PathOf("P01.ptn")), "gatcctccatatacaacggt");
}

TEST_F(RavelindExtractTest, ASourceThatWroteNothingLeavesItsTargetToTheNext) {
    MakeFolder("a");
    MakeFolder("b");
    MakeFolder("out");
    Write("a/P01.gb", kBareOriginRecord);  // no start marker for the column method
    Write("b/P01.gb", kSmallRecord);
    // The column method is named because the filter would read the bare ORIGIN of the first
    // source, which would then take the target.
    const TProgramResult result = Extract({"-m", "column", "-d", "out", "a/P01.gb", "b/P01.gb"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Errors, Failure("a/P01.gb", kLooseStart));
    // A target counts as written only once a source has really written to it, so the failed first
    // source does not block the second.
    EXPECT_EQ(Read(PathOf("out/P01.ptn")), kSmallResidues);
}

TEST_F(RavelindExtractTest, UsageErrorsExitWithTwoAndTouchNothing) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Reason;
    };
    // Several rows hold more than one mistake and fix which is reported: an unknown option comes
    // before a missing SOURCE, a missing value or options that exclude each other. Two unknown
    // options share one message in the plural. In "-qd" the q takes no value, so it is d, the last
    // letter, that lacks one. Messages give an option's long name even where the short one was
    // typed.
    const TCase cases[] = {
        {{}, "no SOURCE given"},
        {{"-q"}, "no SOURCE given"},
        {{"-", "P01.gb", "-"}, "standard input (\"-\") given as SOURCE more than once"},
        {{"-o", "x.ptn", "-d", "out", "P01.gb"}, "--output excludes --directory"},
        {{"-o", "x.ptn", "P01.gb", "P02.gb"},
         "--output takes a single SOURCE (--directory or --fasta take several)"},
        {{"--all-records", "-o", "x.ptn", "P01.gb"},
         "--output with --all-records needs --fasta (each chain gets a file)"},
        {{"--all-records", "-"},
         "standard input with --all-records needs --directory for its files (or --fasta)"},
        {{"--width", "10", "P01.gb"}, "--width requires --fasta"},
        {{"--fasta", "--width", "-1", "P01.gb"},
         "--width: '-1' is not a whole number of 0 or more"},
        {{"--colour", "P01.gb"}, "The following argument was not expected: --colour"},
        {{"-x", "P01.gb"}, "The following argument was not expected: -x"},
        {{"-m", "ncbi", "P01.gb"}, "--method: ncbi not in {auto,column,filter}"},
        {{"P01.gb", "-d"}, "--directory: a value is missing"},
        {{"--quiet=x", "P01.gb"}, "--quiet: 'x' is not a value this option takes"},
        {{"-x", "-y", "P01.gb"}, "The following arguments were not expected: -x -y"},
        {{"-d", "", "P01.gb"}, "--directory: the folder's name is empty"},
        // An unknown option is named before anything else is wrong, as getopt names it.
        {{"-x"}, "The following argument was not expected: -x"},
        {{"-x", "--width", "10", "P01.gb"}, "The following argument was not expected: -x"},
        {{"-o", "x.ptn", "--colour", "-d", "out", "P01.gb"},
         "The following argument was not expected: --colour"},
        {{"-x", "-o"}, "The following argument was not expected: -x"},
        // The last letter of a cluster of short options is the one short of its value.
        {{"P01.gb", "-qd"}, "--directory: a value is missing"},
        {{"P01.gb", "--id"}, "--id: a value is missing"},
        {{"--fasta=maybe", "P01.gb"}, "--fasta: 'maybe' is not a value this option takes"},
    };
    // The sources and the folder exist and are valid, so the arguments alone can be what a run
    // fails on.
    Write("P01.gb", kSmallRecord);
    Write("P02.gb", kSmallRecord);
    MakeFolder("out");
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Reason);
        // Standard input holds a good record too, so a row with "-" could produce a chain if the
        // error were not caught first.
        const TProgramResult result = Extract(row.Arguments, std::string(kSmallRecord));
        EXPECT_EQ(result.ExitStatus, 2);
        EXPECT_EQ(result.Errors, "ravelind-extract: " + row.Reason + "\n" + kUsageHint);
        EXPECT_EQ(result.Output, "");
        EXPECT_FALSE(Exists(PathOf("P01.ptn")));
        EXPECT_FALSE(Exists(PathOf("x.ptn")));
        // A run that stops at its arguments must not leave an empty or partial file in the folder
        // either.
        EXPECT_TRUE(std::filesystem::is_empty(Folder() / "out"));
    }
}

// Names and values of any length are named in the message: a 30,000-byte option or a
// 50,000-byte value is an argument like any other.
TEST_F(RavelindExtractTest, UsageErrorsOfLongArgumentsNameThemWhole) {
    const std::string option = "--" + std::string(30'000, 'o');
    const std::string value(50'000, 'v');
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Reason;
    };
    // The long text appears in full in the message, except in the last row: there the values are
    // fine by themselves and the complaint is about the two options together.
    const TCase cases[] = {
        {{option, "P01.gb"}, "The following argument was not expected: " + option},
        {{"-m", value, "P01.gb"}, "--method: " + value + " not in {auto,column,filter}"},
        {{"-f", "-w", value, "P01.gb"},
         "--width: '" + value + "' is not a whole number of 0 or more"},
        {{"--quiet=" + value, "P01.gb"},
         "--quiet: '" + value + "' is not a value this option takes"},
        {{"-o", value, "-d", value, "P01.gb"}, "--output excludes --directory"},
    };
    Write("P01.gb", kSmallRecord);
    for (const TCase& row : cases) {
        // The trace is cut to 60 characters so that a failure does not print tens of thousands of
        // them.
        SCOPED_TRACE(row.Reason.substr(0, 60));
        const TProgramResult result = Extract(row.Arguments);
        // A program that died of a signal would show up here rather than as an odd exit status.
        EXPECT_EQ(result.Signal, 0);
        EXPECT_EQ(result.ExitStatus, 2);
        // Compared whole, shown in part.
        EXPECT_TRUE(result.Errors == "ravelind-extract: " + row.Reason + "\n" + kUsageHint)
            << result.Errors.substr(0, 200);
        EXPECT_FALSE(Exists(PathOf("P01.ptn")));
    }
}

TEST_F(RavelindExtractTest, HelpListsEveryOption) {
    for (const char* option : {"-h", "--help"}) {
        // A source is given as well: help wins over the extraction, and no chain may be written.
        const TProgramResult result = Extract({option, "P01.gb"});
        EXPECT_EQ(result.ExitStatus, 0);
        EXPECT_EQ(result.Errors, "");
        EXPECT_TRUE(result.Output.find("Usage: ravelind-extract [OPTIONS] SOURCE...\n") !=
                    std::string::npos)
            << result.Output;
        // As coreutils writes options: a long one alone starts where those with a short one
        // have their long one; what an option needs of another is in its description.
        const std::string column(32, ' ');
        // The leading line feed ties each option to the start of a line, and the blank at the end
        // keeps a longer name from matching, as --ids would for --id. The six blanks before a long
        // option alone are the width of "  -m, ".
        for (const std::string line : {"\n  -m, --method METHOD           auto|column|filter: ",
                                       "\n  -i, --indentation TEXT ",
                                       "\n  -b, --block-length TEXT ",
                                       "\n  -s, --block-separation TEXT ",
                                       "\n  -o, --output TARGET ",
                                       "\n  -d, --directory DIR ",
                                       "\n  -a, --all-records ",
                                       "\n  -f, --fasta ",
                                       "\n  -q, --quiet ",
                                       "\n  -h, --help ",
                                       "\n  -V, --version ",
                                       "\n      --gzip ",
                                       "\n      --id ID ",
                                       "\n      --ids FILE ",
                                       "\n      --proteins ",
                                       "\n      --cds ",
                                       "\n      --features KEY[,KEY...] ",
                                       "\n      --translate ",
                                       "\n      --check-translations ",
                                       "\nExit status: 0"}) {
            EXPECT_TRUE(result.Output.find(line) != std::string::npos) << line;
        }
        // The column method's defaults, as the window's fields start.
        for (const std::string line :
             {"\n  -i, --indentation TEXT        Column method: indentation (default \"10\")\n",
              "\n  -b, --block-length TEXT       Column method: block length (default \"10\")\n",
              "\n  -s, --block-separation TEXT   Column method: block separation (default "
              "\"1\")\n"}) {
            EXPECT_NE(result.Output.find(line), std::string::npos) << line;
        }
        // The description is broken over several lines, so its start is checked here and the rest
        // below. A wrapped line begins with the 32 blanks of the description column.
        EXPECT_NE(result.Output.find("\n  -w, --width N                 FASTA: residues a line "),
                  std::string::npos);
        // A description wrapped in its column, within 80 columns, the need on a line of its own.
        EXPECT_NE(result.Output.find(std::string("\n")
                                         .append(column)
                                         .append("70 for NCBI, 60 for ENA and UniProtKB; 0: a\n")
                                         .append(column)
                                         .append("chain on one line)\n")
                                         .append(column)
                                         .append("Needs: --fasta\n")),
                  std::string::npos);
        EXPECT_NE(result.Output.find(std::string("\n      --keep-case               FASTA: the "
                                                 "letters as the record has them, not\n")
                                         .append(column)
                                         .append("in upper case\n")
                                         .append(column)
                                         .append("Needs: --fasta\n")),
                  std::string::npos)
            << result.Output;
        EXPECT_FALSE(Exists(PathOf("P01.ptn")));
    }
}

TEST_F(RavelindExtractTest, VersionNamesTheProgram) {
    for (const char* option : {"-V", "--version"}) {
        const TProgramResult result = Extract({option});
        EXPECT_EQ(result.ExitStatus, 0);
        // The version is a string literal joined to its neighbours at compile time, so the test
        // and the program have to be built with the same one. No SOURCE is needed.
        EXPECT_EQ(result.Output, "ravelind-extract " RAVELIND_VERSION "\n");
        EXPECT_EQ(result.Errors, "");
    }
}

// The manual page documents what the program can say: every option of the help and every
// message a run can end with.
TEST_F(RavelindExtractTest, TheManualPageDocumentsEveryOptionAndMessage) {
    // roff's zero-width "\&" after a full stop keeps it from ending a sentence; it is no text.
    const std::string manual =
        std::regex_replace(Read(RAVELIND_EXTRACT_MANUAL), std::regex(R"(\\&)"), "");
    // Stopping here names the manual's path once, instead of reporting every option and message as
    // undocumented.
    ASSERT_FALSE(manual.empty()) << "no " << RAVELIND_EXTRACT_MANUAL;
    const std::string help = Extract({"--help"}).Output;
    // The last character must be a letter, so a hyphen after a name is not taken into it. A blank,
    // a comma or an equals sign ends the name.
    const std::regex longOption("--[a-z-]+[a-z]");
    int options = 0;
    // Each mention counts, not each different option: --fasta is met again in every "Needs:
    // --fasta".
    for (auto match = std::sregex_iterator(help.begin(), help.end(), longOption);
         match != std::sregex_iterator(); ++match, ++options) {
        // roff writes a hyphen that must not become a dash as "\-".
        const std::string name = match->str();
        // A backslash has no special meaning in the replacement, so "--gzip" becomes "\-\-gzip".
        // Either spelling in the manual is accepted.
        const std::string roff = std::regex_replace(name, std::regex("-"), "\\-");
        EXPECT_TRUE(manual.find(name) != std::string::npos ||
                    manual.find(roff) != std::string::npos)
            << name;
    }
    // If the help came back empty, the loop above would check nothing and still pass; this lower
    // bound prevents that.
    EXPECT_GE(options, 9);
    // Where the program has an exception or an error number for a message, the text is taken from
    // there, so rewording it makes this test fail until the manual follows. The texts written out
    // here have to be kept in step by hand.
    for (const std::string& message :
         {InOutMessage(kFileNotFound), InOutMessage(kPathNotFound), InOutMessage(kTooManyOpenFiles),
          InOutMessage(kAccessDenied), InOutMessage(kSharingViolation), InOutMessage(kDiskFull),
          std::string(ESequenceSectionError(ESequenceSectionError::sfNoStartMarker).what()),
          std::string(ESequenceSectionError(ESequenceSectionError::sfNoEndMarker).what()),
          // The command line's hint names its options, not the window's radio button.
          std::string(
              "Ihre ORIGIN-Zeile weicht vom NCBI-Format ab; -m auto und -m filter lesen sie"),
          std::string(EDecompressionError().what()), std::string("ORIGIN lines passed over"),
          std::string("records without a sequence section skipped"),
          std::string("has no end marker (\"//\") before the next record"),
          std::string(EDivByZero().what()), std::string(EOutOfMemory().what()),
          std::string("is not a valid integer value"), std::string("already written from")}) {
        // Unlike the options, a message is looked for in one spelling only. In the manual it must
        // stand on one line, with plain hyphens.
        EXPECT_TRUE(manual.find(message) != std::string::npos) << message;
    }
}

// Whether the terminal's last line holds nothing of the progress line: it is empty, or the
// progress line drawn on it was removed.
bool LeavesTheLineEmpty(const std::string& written) {
    // Only what follows the last line feed is still on the terminal's current line; without a line
    // feed that is everything written.
    const std::size_t newline = written.rfind('\n');
    const std::string last = newline == std::string::npos ? written : written.substr(newline + 1);
    // A drawn line ends in the same erase sequence, but with the source's name before it. Only a
    // removal has the carriage return directly in front, which is why both are compared together.
    return last.empty() || last.ends_with("\r\033[K");
}

// A pseudo-terminal for standard error: what the program writes there, byte for byte.
class TTerminal {
  public:
    // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process. If any
    // step fails, the slave stays closed, and IsOpen tells the test so.
    TTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (!master_.IsOpen() || ::grantpt(master_.Descriptor()) != 0 ||
            ::unlockpt(master_.Descriptor()) != 0) {
            return;
        }
        // The name from ptsname lives in a static buffer that a later call may overwrite, so it is
        // used at once.
        slave_ =
            TFileHandle(::open(::ptsname(master_.Descriptor()), O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios settings{};
        ::tcgetattr(slave_.Descriptor(), &settings);
        ::cfmakeraw(&settings);  // no LF turned into CR LF
        ::tcsetattr(slave_.Descriptor(), TCSANOW, &settings);
        // The program can ask this terminal for its width. With 100 columns the short names of
        // these tests are not cut.
        const winsize size{.ws_row = 24, .ws_col = 100, .ws_xpixel = 0, .ws_ypixel = 0};
        ::ioctl(slave_.Descriptor(), TIOCSWINSZ, &size);
    }

    // The slave is opened last, so an open slave means that the master works too.
    bool IsOpen() const { return slave_.IsOpen(); }
    int Slave() const { return slave_.Descriptor(); }

    // Everything written so far; the program must have ended.
    std::string Written() {
        // The test's own slave must be closed before reading. While it was open the master would
        // expect more data, and the last read would block instead of failing. Slave() is of no use
        // after this call.
        slave_ = TFileHandle();
        std::string bytes;
        char buffer[4096];
        // Once the last slave is closed, the master reads EIO after the data.
        for (ssize_t count; (count = ::read(master_.Descriptor(), buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

  private:
    TFileHandle master_;
    TFileHandle slave_;
};

// Three tiny sources are enough for a progress line, because more than one source is shown
// whatever their size.
TEST_F(RavelindExtractTest, ProgressOnATerminalForSeveralSources) {
    Write("a.gb", kSmallRecord);
    Write("none.gb", kNoSection);
    Write("b.gb", kSmallRecord);
    TTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    // Only standard error is the terminal; the failing source in the middle makes the program
    // write a message while a progress line is up.
    const TProgramResult result =
        Extract({"a.gb", "none.gb", "b.gb"}, std::nullopt, -1, terminal.Slave());
    EXPECT_EQ(result.ExitStatus, 1);
    const std::string written = terminal.Written();
    // The first source is shown at once; the failure is written on a line of its own, the
    // progress line removed first; nothing is left on the line at the end.
    EXPECT_TRUE(written.starts_with("\r[1/3] 0 B of " + std::to_string(kSmallRecord.size()) +
                                    " B (0%) a.gb\033[K"))
        << written;
    // The removal has to come directly before the message. Otherwise the message would be written
    // on behind the progress text, and its own line feed would leave both on the screen.
    EXPECT_TRUE(written.find("\r\033[K" + Failure("none.gb", kNoStart)) != std::string::npos)
        << written;
    EXPECT_TRUE(LeavesTheLineEmpty(written)) << written;
}

TEST_F(RavelindExtractTest, ProgressForALargeSource) {
    // A sparse file of 65 MiB whose record comes at its end.
    const std::string source = PathOf("large.gb");
    {
        // Closing creates an empty file. Resizing then extends it with zero bytes, which on most
        // file systems take no space on the disk.
        std::ofstream(source, std::ios::binary).close();
        std::filesystem::resize_file(source, std::uintmax_t{65} << 20);
        // Append mode keeps the 65 MiB in place. The line feed ends the long run of zero bytes, so
        // that the record starts at the beginning of a line. The file is closed at the end of the
        // statement, before the program reads it.
        std::ofstream(source, std::ios::binary | std::ios::app) << "\n" << kSmallRecord;
    }
    TTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    const TProgramResult result = Extract({"large.gb"}, std::nullopt, -1, terminal.Slave());
    EXPECT_EQ(result.ExitStatus, 0);
    const std::string written = terminal.Written();
    // The size is over 64 MiB, so even a single source is shown from its start. The few bytes of
    // the record do not change the rounded 65.0.
    EXPECT_TRUE(written.starts_with("\r[1/1] 0 B of 65.0 MiB (0%) large.gb\033[K")) << written;
    EXPECT_TRUE(written.ends_with("\r\033[K")) << written;
    // The zero bytes before the record leave no trace in the chain.
    EXPECT_EQ(Read(PathOf("large.ptn")), kSmallResidues);
}

TEST_F(RavelindExtractTest, NoProgressWhenShortQuietOrNotATerminal) {
    Write("a.gb", kSmallRecord);
    Write("b.gb", kSmallRecord);
    {
        SCOPED_TRACE("a single short source");
        TTerminal terminal;
        ASSERT_TRUE(terminal.IsOpen());
        EXPECT_EQ(Extract({"a.gb"}, std::nullopt, -1, terminal.Slave()).ExitStatus, 0);
        // The terminal must receive nothing at all, not even the sequence that removes a line.
        EXPECT_EQ(terminal.Written(), "");
    }
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        TTerminal terminal;
        ASSERT_TRUE(terminal.IsOpen());
        // Two sources on a terminal would show progress, so it is the option alone that keeps it
        // silent.
        EXPECT_EQ(Extract({quiet, "a.gb", "b.gb"}, std::nullopt, -1, terminal.Slave()).ExitStatus,
                  0);
        EXPECT_EQ(terminal.Written(), "");
    }
    {
        SCOPED_TRACE("not a terminal");
        // Here standard error is captured without a terminal, so two sources leave no control
        // sequences in it, just as when it is redirected to a log.
        const TProgramResult result = Extract({"a.gb", "b.gb"});
        EXPECT_EQ(result.ExitStatus, 0);
        EXPECT_EQ(result.Errors, "");
    }
}

}  // namespace
