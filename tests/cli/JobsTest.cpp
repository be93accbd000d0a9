// Sources side by side (--jobs): on a table of batches, every file, every message and the exit
// status are those of the same batch run one source after the other. The first source is the
// largest, so that the later ones end before it and their files, lines and entries must wait.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "Gzip.h"

namespace {

// A GenBank record named `id` whose chain is `letters`, in NCBI's lines; `features` go before
// its ORIGIN line, and without `ended` its "//" is missing.
std::string Record(const std::string& id, const std::string& letters,
                   const std::string& features = {}, bool ended = true) {
    std::string record = "LOCUS       " + id + "\nACCESSION   " + id + "\nVERSION     " + id +
                         "\nDEFINITION  Record " + id + ".\n" + features + "ORIGIN\n";
    for (std::size_t line = 0; line < letters.size(); line += 60) {
        std::string number = std::to_string(line + 1);
        record += std::string(9 - number.size(), ' ') + number;
        for (std::size_t block = line; block < std::min(line + 60, letters.size()); block += 10) {
            record += ' ' + letters.substr(block, 10);
        }
        record += '\n';
    }
    if (ended) record += "//\n";
    return record;
}

std::string Letters(std::size_t count, unsigned seed) {
    std::string letters(count, 'a');
    for (std::size_t index = 0; index < count; ++index) {
        seed = seed * 1103515245U + 12345U;
        letters[index] = "acgt"[(seed >> 16) & 3U];
    }
    return letters;
}

const std::string kCds =
    "FEATURES             Location/Qualifiers\n"
    "     CDS             1..9\n"
    "                     /protein_id=\"P1.1\"\n"
    "                     /translation=\"MK\"\n";

// The sources every batch of the table may name, each as its file's bytes.
std::map<std::string, std::string> Sources() {
    // A chain over 1 MiB with '>' near its end: a pipe or a compressed file keeps what was
    // passed on before its refusal, a regular file gives it back.
    std::string refused = Letters(1500000, 7);
    refused[1499990] = '>';
    return {
        // Its last record is cut short: its message comes first, though it ends last.
        {"big.gb", Record("BIG1", Letters(1200000, 1)) + Record("BIG2", Letters(900000, 2)) +
                       Record("BIG3", Letters(700000, 3), {}, false)},
        {"a.gb",
         Record("A1", Letters(130, 4)) + Record("A2", "acgt>acgt") + Record("A3", Letters(70, 5))},
        {"none.gb", "LOCUS       NONE\n//\n"},
        {"cut.gb", Record("CUT1", Letters(80, 6)) + Record("CUT2", Letters(90, 8), {}, false)},
        {"refused.gb",
         Record("R1", Letters(100, 9)) + Record("R2", refused) + Record("R3", Letters(100, 10))},
        {"packed.gb.gz", GzipMember(Record("Z1", Letters(500, 11)) + Record("Z2", "gattaca"))},
        {"x/P.gb", Record("XP", Letters(200, 12))},
        {"y/P.gb", Record("YP", Letters(300, 13))},
        // Files a record that meet: s.t.X.ptn from both.
        {"s.gb", Record("t.X", Letters(50, 14)) + Record("t.Y", Letters(60, 15))},
        {"s.t.gb", Record("Q", Letters(40, 16)) + Record("X", Letters(40, 17))},
        {"feat.gb", Record("F1", "atgaaatag" + Letters(30, 18), kCds)},
        {"feat2.gb", Record("F2", "atgaaatag" + Letters(60, 19), kCds)},
    };
}

struct TJobsCase {
    const char* Name;
    std::vector<std::string> Arguments;  // after "-q -j N"
};

void PrintTo(const TJobsCase& row, std::ostream* out) { *out << row.Name; }

const std::vector<std::string> kMany = {"big.gb", "a.gb",       "none.gb",     "missing.gb",
                                        "cut.gb", "refused.gb", "packed.gb.gz"};

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& sources = kMany) {
    options.insert(options.end(), sources.begin(), sources.end());
    return options;
}

const TJobsCase kCases[] = {
    {"ChainFiles", With({"-d", "out"})},
    {"ChainFilesThatClash", With({"-d", "out"}, {"big.gb", "x/P.gb", "a.gb", "y/P.gb"})},
    {"RecordFiles", With({"-a", "-d", "out"})},
    {"RecordFilesThatClash", With({"-a", "-d", "out"}, {"big.gb", "s.gb", "a.gb", "s.t.gb"})},
    {"FastaFilesOfTheirOwn", With({"-a", "-f", "-d", "out"})},
    {"FastaFilesThatClash", With({"-a", "-f", "-d", "out"}, {"big.gb", "x/P.gb", "y/P.gb"})},
    {"SharedFasta", With({"-a", "-f", "-o", "all.fasta"})},
    {"SharedCompressedFasta", With({"-a", "-f", "-o", "all.fasta.gz"})},
    {"SharedFastaOnStandardOutput", With({"-a", "-f", "-o", "-"})},
    {"FirstRecordsOnly", With({"-f", "-o", "all.fasta"})},
    {"ChosenIds", With({"-a", "-f", "-o", "all.fasta", "--id", "A3", "--id", "R2", "--id", "BIG2",
                        "--id", "GONE"})},
    {"SharedProteins",
     With({"-a", "--proteins", "-o", "all.faa"}, {"big.gb", "feat.gb", "none.gb", "feat2.gb"})},
    {"ProteinsOfTheirOwn",
     With({"-a", "--proteins", "-d", "out"}, {"big.gb", "feat.gb", "none.gb", "feat2.gb"})},
    {"CheckedTranslations",
     With({"-a", "--check-translations"}, {"big.gb", "feat.gb", "missing.gb", "feat2.gb"})},
};

class JobsTest : public TCliTest, public testing::WithParamInterface<TJobsCase> {
  protected:
    // The sources in the folder `name`, with an empty "out" folder beside them.
    std::string Prepare(const std::string& name) const {
        const std::filesystem::path folder = Folder() / name;
        for (const auto& [file, bytes] : Sources()) {
            std::filesystem::create_directories((folder / file).parent_path());
            Write((std::filesystem::path(name) / file).string(), bytes);
        }
        std::filesystem::create_directories(folder / "out");
        return folder.string();
    }

    static std::map<std::string, std::string> Files(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[entry.path().lexically_relative(folder).string()] =
                    Read(entry.path().string());
            }
        }
        return files;
    }

    static TProgramResult Run(const std::string& folder, const std::string& jobs,
                              const std::vector<std::string>& arguments) {
        TProgramStart start;
        start.Arguments = {"-q", "-j", jobs};
        start.Arguments.insert(start.Arguments.end(), arguments.begin(), arguments.end());
        start.Environment = {"LC_ALL=C", "RAVELIND_TEXTDOMAINDIR=" RAVELIND_BUILD_LOCALEDIR};
        start.WorkingFolder = folder;
        return RunProgram(RAVELIND_EXTRACT_PROGRAM, start);
    }
};

TEST_P(JobsTest, SideBySideEndsAsOneAfterTheOther) {
    const TJobsCase& row = GetParam();
    const std::string inOrder = Prepare("in-order");
    const TProgramResult expected = Run(inOrder, "1", row.Arguments);
    ASSERT_GE(expected.ExitStatus, 0);
    for (const char* jobs : {"4", "0"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string apart = Prepare(std::string("apart-") + jobs);
        const TProgramResult result = Run(apart, jobs, row.Arguments);
        EXPECT_EQ(result.ExitStatus, expected.ExitStatus);
        EXPECT_EQ(result.Errors, expected.Errors);
        EXPECT_EQ(result.Output, expected.Output);
        EXPECT_EQ(Files(apart), Files(inOrder));
    }
}

// Every target the batch writes already exists, holding older bytes, more of them than the
// batch writes there: each is written over and ends where the batch's bytes end, as in an empty
// folder, whatever failed or was refused before.
TEST_P(JobsTest, OverOlderFilesEndsAsInAnEmptyFolder) {
    const TJobsCase& row = GetParam();
    const std::string fresh = Prepare("fresh");
    const std::map<std::string, std::string> sources = Files(fresh);
    const TProgramResult expected = Run(fresh, "1", row.Arguments);
    ASSERT_GE(expected.ExitStatus, 0);
    const std::map<std::string, std::string> written = Files(fresh);
    if (written.size() == sources.size()) GTEST_SKIP() << "the batch writes no file";
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string over = Prepare(std::string("over-") + jobs);
        for (const auto& [file, bytes] : written) {
            if (sources.contains(file)) continue;
            Write((std::filesystem::path(over).filename() / file).string(),
                  std::string(2 * bytes.size() + 4096, '~'));
        }
        const TProgramResult result = Run(over, jobs, row.Arguments);
        EXPECT_EQ(result.ExitStatus, expected.ExitStatus);
        EXPECT_EQ(result.Errors, expected.Errors);
        EXPECT_EQ(result.Output, expected.Output);
        EXPECT_EQ(Files(over), written);
    }
}

std::string CaseName(const testing::TestParamInfo<TJobsCase>& param) { return param.param.Name; }

INSTANTIATE_TEST_SUITE_P(Batches, JobsTest, testing::ValuesIn(kCases), CaseName);

// The table must show what it is there for: failures, refusals and clashes in the report.
TEST_F(JobsTest, TheTableHoldsFailuresRefusalsAndClashes) {
    const std::string folder = Prepare("in-order");
    const TProgramResult shared = Run(folder, "4", With({"-a", "-f", "-o", "all.fasta"}));
    EXPECT_EQ(shared.ExitStatus, 1);
    EXPECT_NE(shared.Errors.find(Failure("missing.gb", "File not found")), std::string::npos);
    EXPECT_NE(shared.Errors.find("record R2: its chain holds"), std::string::npos);
    const TProgramResult clash =
        Run(folder, "4", With({"-d", "out"}, {"big.gb", "x/P.gb", "a.gb", "y/P.gb"}));
    EXPECT_EQ(clash.Errors,
              TargetFailure("y/P.gb", "out/P.ptn",
                            "already written from x/P.gb in this batch; not replaced"));
    const TProgramResult stems =
        Run(folder, "4", With({"-a", "-d", "out"}, {"big.gb", "s.gb", "a.gb", "s.t.gb"}));
    EXPECT_EQ(stems.Errors,
              Failure("big.gb", kNoEnd) +
                  TargetFailure("s.t.gb", "out/s.t.X.ptn",
                                "already written from s.gb in this batch; not replaced"));
}

TEST_F(JobsTest, AJobCountThatIsNoNumberIsAUsageError) {
    const TProgramResult result = Extract({"-j", "x", "a.gb"});
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_NE(result.Errors.find("--jobs"), std::string::npos);
}

}  // namespace
