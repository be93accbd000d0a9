// The batch driven as the front ends drive it, with a reporter that keeps its lines: the checks of
// a request and of its plan before anything is written, the record files checked as they are
// named, the IDs, and the words of its reports.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Batch.h"
#include "BatchReporter.h"
#include "BatchRequest.h"
#include "Gzip.h"
#include "Records.h"
#include "TempFolder.h"
#include "io/FileHandle.h"

namespace {

// Every line, with its kind, and how often the batch ended its report.
class TTestReport final : public TBatchReporter {
  public:
    void Report(TReportKind kind, std::string_view line) override {
        Lines.emplace_back(kind, std::string(line));
    }
    void End() override { ++Ends; }

    std::vector<std::pair<TReportKind, std::string>> Lines;
    int Ends = 0;
};

class BatchPlanTest : public TempFolder {
  protected:
    // The usage error the batch throws for `request` before it runs, or "" when it throws none.
    static std::string UsageErrorOf(const TBatchRequest& request) {
        TTestReport report;
        try {
            const TBatch batch(request, report);
        } catch (const EUsageError& error) {
            EXPECT_TRUE(report.Lines.empty());
            return error.what();
        }
        return "";
    }

    // Runs `request`; returns the status, the lines in `report`.
    static int Run(const TBatchRequest& request, TTestReport& report) {
        TBatch batch(request, report);
        return batch.Run();
    }

    // The same file under a second name: a hard link.
    std::string Linked(const std::string& path, std::string_view name) const {
        std::filesystem::create_hard_link(path, PathOf(name));
        return PathOf(name);
    }
};

// A target the plan can name before any record is read (the chain file or FASTA file named after
// a source, --output, standard output) that is an input of the batch is refused before anything
// is opened, naming both; every file stays as it was.
TEST_F(BatchPlanTest, ATargetThatIsAnInputIsAUsageErrorBeforeAnythingIsWritten) {
    const std::string a = Write("a.gb", kSmallRecord);
    const std::string aChain = Write("a.ptn", kOtherRecord);  // a record file named like a chain
    const std::string b = Write("b.gb", kSmallRecord);
    std::filesystem::create_directory(PathOf("o"));
    const std::string bChain = Write("o/b.ptn", kOtherRecord);
    const std::string zipped = Write("z.gb.gz", GzipMember(std::string(kSmallRecord)));
    const std::string zChain = Write("z.ptn", kOtherRecord);
    const std::string fasta = Write("c.fasta", kOtherRecord);
    const std::string c = Write("c.gb", kSmallRecord);
    const std::string ids = Write("ids.txt", "SMALL\n");
    const std::string link = Linked(a, "link.gb");
    struct TCase {
        const char* Name;
        TBatchRequest Request;
        std::string Error;
    };
    std::vector<TCase> cases;
    const auto add = [&](const char* name, const std::string& error, auto fill) {
        TCase row{name, {}, error};
        fill(row.Request);
        cases.push_back(std::move(row));
    };
    add("a later source is an earlier source's chain file",
        a + " -> " + aChain + ": the target is the SOURCE " + aChain, [&](TBatchRequest& r) {
            r.Sources = {a, aChain};
        });
    add("a source in the folder of --directory",
        b + " -> " + bChain + ": the target is the SOURCE " + bChain, [&](TBatchRequest& r) {
            r.Directory = PathOf("o");
            r.Sources = {b, bChain};
        });
    // Without opening it the batch cannot know whether the source is compressed: both names.
    add("the chain file of a compressed source, named without .gz",
        zipped + " -> " + zChain + ": the target is the SOURCE " + zChain, [&](TBatchRequest& r) {
            r.Sources = {zipped, zChain};
        });
    add("a source's FASTA file", c + " -> " + fasta + ": the target is the SOURCE " + fasta,
        [&](TBatchRequest& r) {
            r.Fasta = true;
            r.Sources = {c, fasta};
        });
    add("--output a hard link of the source", "--output " + link + " is the SOURCE " + a,
        [&](TBatchRequest& r) {
            r.Output = link;
            r.Sources = {a};
        });
    add("--output a source of several", "--output " + a + " is the SOURCE " + a,
        [&](TBatchRequest& r) {
            r.Fasta = r.AllRecords = true;
            r.Output = a;
            r.Sources = {c, a};
        });
    add("--output the IDs file", "--output " + ids + " is the --ids file " + ids,
        [&](TBatchRequest& r) {
            r.Fasta = true;
            r.Output = ids;
            r.IdFiles = {ids};
            r.Sources = {a};
        });
    add("a source's FASTA file the IDs file",
        c + " -> " + fasta + ": the target is the --ids file " + fasta, [&](TBatchRequest& r) {
            r.Fasta = true;
            r.IdFiles = {fasta};
            r.Sources = {c};
        });
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(UsageErrorOf(row.Request), row.Error);
        EXPECT_EQ(Read(a), kSmallRecord);
        EXPECT_EQ(Read(aChain), kOtherRecord);
        EXPECT_EQ(Read(bChain), kOtherRecord);
        EXPECT_EQ(Read(zChain), kOtherRecord);
        EXPECT_EQ(Read(fasta), kOtherRecord);
        EXPECT_EQ(Read(ids), "SMALL\n");
        EXPECT_FALSE(Exists(PathOf("c.ptn")));
    }
    // Standard output that is a source, and sources that are no target of another: no clash.
    const TFileHandle output(::open(a.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    TBatchRequest toOutput;
    toOutput.Output = "-";
    toOutput.OutputDescriptor = output.Descriptor();
    toOutput.Sources = {a};
    EXPECT_EQ(UsageErrorOf(toOutput), "--output standard output is the SOURCE " + a);
    TBatchRequest apart;
    apart.Sources = {a, c};
    EXPECT_EQ(UsageErrorOf(apart), "");
}

// A copy that kept the source's size, time stamp and first 64 KiB is taken for the source, and
// the refusal says what was seen.
TEST_F(BatchPlanTest, ATargetThatLooksLikeASourceIsRefusedAsACopy) {
    const std::string a = Write("a.gb", kSmallRecord);
    const std::string copy = PathOf("copy.gb");
    std::filesystem::copy_file(a, copy);
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(a));
    TBatchRequest request;
    request.Output = copy;
    request.Sources = {a};
    EXPECT_EQ(UsageErrorOf(request), "--output " + copy + " looks like a copy of the SOURCE " + a +
                                         " (same size, time stamp and first 64 KiB), so it is "
                                         "not replaced");
    // Another time stamp makes it another file.
    std::filesystem::last_write_time(copy,
                                     std::filesystem::last_write_time(a) + std::chrono::seconds(5));
    EXPECT_EQ(UsageErrorOf(request), "");
}

// A record's file is named only once its record is read: when it is a source of the batch it is
// reported as that source's failure and left as it was, and the batch goes on.
TEST_F(BatchPlanTest, ARecordFileThatIsASourceIsReportedAndLeftAsItWas) {
    const std::string first = Write("s.gb", std::string(kSmallRecord) + std::string(kOtherRecord));
    const std::string second = Write("s.SMALL.ptn", kOtherRecord);
    TBatchRequest request;
    request.AllRecords = true;
    request.Directory = Folder().string();
    request.Sources = {first, second};
    TTestReport report;
    EXPECT_EQ(Run(request, report), 1);
    ASSERT_EQ(report.Lines.size(), 1U);
    EXPECT_EQ(report.Lines[0].first, rkFailure);
    EXPECT_EQ(report.Lines[0].second,
              first + " -> " + second + ": the target is the SOURCE " + second);
    EXPECT_EQ(Read(second), kOtherRecord);
    // The second source ran into files of its own.
    EXPECT_EQ(Read(PathOf("s.SMALL.OTHER.ptn")), "ttttt");
    EXPECT_EQ(report.Ends, 1);
}

// A list of IDs that names nothing would write every record (or none): a usage error, for each
// way of giving one.
TEST_F(BatchPlanTest, AnIdListThatNamesNothingIsAUsageError) {
    const std::string source = Write("a.gb", kSmallRecord);
    const struct {
        const char* Name;
        std::string Contents;
    } files[] = {
        {"an empty file", ""},
        {"blank lines", "\n  \n\t\r\n"},
        {"comments", "# the IDs of the study\n#SMALL\n"},
    };
    for (const auto& row : files) {
        SCOPED_TRACE(row.Name);
        const std::string ids = Write("ids.txt", row.Contents);
        TBatchRequest request;
        request.IdFiles = {ids};
        request.Sources = {source};
        EXPECT_EQ(UsageErrorOf(request), "--ids " + ids + " names no ID");
        // Among files that name IDs too: the empty one is still named.
        const std::string named = Write("named.txt", "SMALL\n");
        request.IdFiles = {named, ids};
        EXPECT_EQ(UsageErrorOf(request), "--ids " + ids + " names no ID");
    }
    // Standard input that delivers nothing.
    const TFileHandle empty(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    TBatchRequest fromInput;
    fromInput.IdFiles = {"-"};
    fromInput.InputDescriptor = empty.Descriptor();
    fromInput.Sources = {source};
    EXPECT_EQ(UsageErrorOf(fromInput), "--ids - names no ID");
    TBatchRequest emptyId;
    emptyId.Ids = {"SMALL", ""};
    emptyId.Sources = {source};
    EXPECT_EQ(UsageErrorOf(emptyId), "--id: an ID cannot be empty");
    EXPECT_FALSE(Exists(PathOf("a.ptn")));
    // The last line without its line end still names an ID.
    const std::string unended = Write("unended.txt", "# one\nSMALL");
    TBatchRequest chosen;
    chosen.IdFiles = {unended};
    chosen.Sources = {source};
    TTestReport report;
    EXPECT_EQ(Run(chosen, report), 0);
    EXPECT_TRUE(report.Lines.empty());
    EXPECT_EQ(Read(PathOf("a.ptn")), kSmallResidues);
}

// The rules of the request's options that the plan does not need files for.
TEST_F(BatchPlanTest, OptionsThatWouldGoUnusedAreUsageErrors) {
    const std::string source = Write("a.gb", kSmallRecord);
    TBatchRequest parameter;
    parameter.ParametersGiven = {"--block-separation"};
    parameter.Sources = {source};
    EXPECT_EQ(UsageErrorOf(parameter), "--block-separation needs -m column; the method is auto");
    parameter.Method = emIntelligent;
    EXPECT_EQ(UsageErrorOf(parameter), "--block-separation needs -m column; the method is filter");
    parameter.Method = emNcbiOptimized;
    EXPECT_EQ(UsageErrorOf(parameter), "");
    const std::string gzipError =
        "--gzip is for standard output; a named target is compressed when its name ends in \".gz\"";
    TBatchRequest gzip;
    gzip.Gzip = gzip.Fasta = true;
    gzip.Output = PathOf("plain.fa");
    gzip.Sources = {source};
    EXPECT_EQ(UsageErrorOf(gzip), gzipError);
    gzip.Output.reset();
    EXPECT_EQ(UsageErrorOf(gzip), gzipError);
    gzip.Output = "-";
    EXPECT_EQ(UsageErrorOf(gzip), "");
    EXPECT_FALSE(Exists(PathOf("plain.fa")));
    EXPECT_FALSE(Exists(PathOf("a.fasta")));
}

// Records passed over are told in ngettext's form for their count, as notices, without the
// program's name and without a line end.
TEST_F(BatchPlanTest, RecordsPassedOverAreToldInTheFormOfTheirCount) {
    constexpr std::string_view kWithoutSection = "LOCUS       EMPTY\n//\n";
    const std::string two =
        Write("two.gb", std::string(kWithoutSection) + std::string(kWithoutSection) +
                            std::string(kSmallRecord));
    const std::string one =
        Write("one.gb", std::string(kWithoutSection) + std::string(kOtherRecord));
    TBatchRequest request;
    request.AllRecords = request.Fasta = true;
    request.Output = PathOf("all.fasta");
    request.Sources = {two, one};
    TTestReport report;
    EXPECT_EQ(Run(request, report), 0);
    const std::vector<std::pair<TReportKind, std::string>> expected = {
        {rkNotice, two + ": 2 records without a sequence section skipped"},
        {rkNotice, one + ": 1 record without a sequence section skipped"},
    };
    EXPECT_EQ(report.Lines, expected);
}

// A record that no ID chose is not written, so its missing end marker fails nothing.
TEST_F(BatchPlanTest, ARecordCutShortThatWasNotChosenIsNoFailure) {
    const std::string source = Write("s.gb",
                                     "LOCUS       CUT\n"
                                     "ORIGIN      \n"
                                     "        1 acgt\n" +
                                         std::string(kSmallRecord));
    TBatchRequest request;
    request.AllRecords = request.Fasta = true;
    request.Output = PathOf("out.fasta");
    request.Ids = {"SMALL"};
    request.Sources = {source};
    TTestReport report;
    EXPECT_EQ(Run(request, report), 0);
    EXPECT_TRUE(report.Lines.empty());
    // Chosen, the same record is a failure of its source.
    request.Ids = {"SMALL", "CUT"};
    TTestReport chosen;
    EXPECT_EQ(Run(request, chosen), 1);
    ASSERT_EQ(chosen.Lines.size(), 1U);
    EXPECT_EQ(chosen.Lines[0].second, source +
                                          ": record CUT has no end marker (\"//\") before the "
                                          "next record; its chain ends there");
}

// In a folder that tells names in other case apart, the files of two sources whose names
// differ only in case are two files: both are written, the older one of the second replaced.
TEST_F(BatchPlanTest, TargetsThatDifferInCaseAreBothWrittenWhereTheFolderHeedsCase) {
    std::filesystem::create_directories(PathOf("x"));
    std::filesystem::create_directories(PathOf("y"));
    std::filesystem::create_directories(PathOf("out"));
    Write("out/a.ptn", "older");
    TBatchRequest request;
    request.Directory = PathOf("out");
    request.Sources = {Write("x/A.embl", kSmallRecord), Write("y/a.embl", kOtherRecord)};
    TTestReport report;
    EXPECT_EQ(Run(request, report), 0);
    EXPECT_TRUE(report.Lines.empty());
    EXPECT_EQ(Read(PathOf("out/A.ptn")), kSmallResidues);
    EXPECT_EQ(Read(PathOf("out/a.ptn")), "ttttt");
}

// Each identifier no record had is a failure line of its own.
TEST_F(BatchPlanTest, AChosenIdNoRecordHadIsAFailure) {
    TBatchRequest request;
    request.AllRecords = request.Fasta = true;
    request.Output = PathOf("out.fasta");
    request.Ids = {"SMALL", "GONE"};
    request.Sources = {Write("a.gb", kSmallRecord)};
    TTestReport report;
    EXPECT_EQ(Run(request, report), 1);
    const std::vector<std::pair<TReportKind, std::string>> expected = {
        {rkFailure, "GONE: no record of this ID in any source"}};
    EXPECT_EQ(report.Lines, expected);
}

}  // namespace
