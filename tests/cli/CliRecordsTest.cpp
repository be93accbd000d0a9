// Every sample record, run by both of the window's methods through ravelind-extract, gives exactly
// its expected chain file or outcome: one record at a time, and the whole folder as one batch;
// and by the default method, each record by its own layout, what the filter gives.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "ProgramRun.h"
#include "SampleRecords.h"
#include "TargetNames.h"
#include "TempFolder.h"

namespace {

const TRecordsFolder kFolder = FindRecords(RAVELIND_RECORDS_DIR, RAVELIND_RECORDS_NAMED != 0);
const std::filesystem::path kRecords = kFolder.Path;

struct TRecordCase {
    std::string Record;
    TExtractionMethod Method;
};

const char* MethodOption(TExtractionMethod method) {
    return method == emNcbiOptimized ? "column" : "filter";
}

// Whether `record` has a line that only the record-layout method takes for a start marker: an
// ORIGIN line with text after its spaces, or an SQ line.
bool HasLayoutMarker(const std::string& record) {
    const std::string text = ReadWholeFile((kRecords / record).string());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.ends_with('\r')) line.pop_back();
        if (line == "SQ" || line.starts_with("SQ ")) return true;
        if (!line.starts_with("ORIGIN ")) continue;
        if (line.find_first_not_of(' ', 6) != std::string::npos) return true;
    }
    return false;
}

// The message a run of `record` ends with, as the program reports it; "" for none. The column
// method names an ORIGIN line that the filter reads, and both name the lines that only the
// record-layout method reads.
std::string ExpectedErrors(const std::string& sourceName, const std::string& record,
                           TExtractionMethod method, const std::string& outcome) {
    if (outcome == "no-start") {
        const bool filterReads =
            method == emNcbiOptimized &&
            ExpectedOutcome(kRecords, record, emIntelligent).Outcome != "no-start";
        if (filterReads) return Failure(sourceName, kLooseStart);
        return Failure(sourceName, HasLayoutMarker(record) ? kLayoutStart : kNoStart);
    }
    if (outcome == "no-end") return Failure(sourceName, kNoEnd);
    return "";
}

std::vector<TRecordCase> Cases() {
    std::vector<TRecordCase> cases;
    for (const std::string& name : SampleRecordNames(kRecords)) {
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            cases.push_back({name, method});
        }
    }
    return cases;
}

class CliRecords : public TCliTest, public testing::WithParamInterface<TRecordCase> {};

TEST_P(CliRecords, GiveTheirExpectedChain) {
    const TRecordCase& row = GetParam();
    const auto [outcome, expectedChain] = ExpectedOutcome(kRecords, row.Record, row.Method);
    const std::string source = (kRecords / row.Record).string();
    const std::string target = PathOf("chain.ptn");
    const TProgramResult result = Extract({"-m", MethodOption(row.Method), "-o", target, source});
    EXPECT_EQ(result.ExitStatus, outcome == "complete" ? 0 : 1);
    EXPECT_EQ(result.Errors, ExpectedErrors(source, row.Record, row.Method, outcome));
    if (outcome == "no-start") {
        EXPECT_FALSE(Exists(target));
    } else {
        ASSERT_TRUE(Exists(target));
        EXPECT_TRUE(Read(target) == Read(expectedChain.string()))
            << "chain differs from " << expectedChain;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, CliRecords, testing::ValuesIn(Cases()), [](const auto& row) {
    return TestNamePart(row.param.Record) + "_" + MethodOption(row.param.Method);
});

class CliRecordsFolder : public TCliTest, public testing::WithParamInterface<TExtractionMethod> {};

// The folder as one batch into a directory, as a user would run it on downloaded records.
TEST_P(CliRecordsFolder, AsOneBatch) {
    if (const std::string why = kFolder.SkipReason(); !why.empty()) GTEST_SKIP() << why;
    const TExtractionMethod method = GetParam();
    const std::vector<std::string> records = SampleRecordNames(kRecords);
    ASSERT_GE(records.size(), 10u) << "no sample records in " << kRecords;
    std::vector<std::string> arguments = {"--method", MethodOption(method), "-d", "."};
    for (const std::string& record : records) arguments.push_back((kRecords / record).string());
    const TProgramResult result = Extract(arguments);

    std::string errors;
    bool anyFailed = false;
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        const auto [outcome, expectedChain] = ExpectedOutcome(kRecords, record, method);
        errors += ExpectedErrors((kRecords / record).string(), record, method, outcome);
        anyFailed = anyFailed || outcome != "complete";
        const std::string target = PathOf(DeriveTargetName(record));
        if (outcome == "no-start") {
            EXPECT_FALSE(Exists(target));
        } else {
            EXPECT_TRUE(Read(target) == Read(expectedChain.string()))
                << "chain differs from " << expectedChain;
        }
    }
    EXPECT_EQ(result.ExitStatus, anyFailed ? 1 : 0);
    EXPECT_EQ(result.Errors, errors);
}

// The record-layout method reads every sample record that the filter reads, saved HTML pages
// among them, to the same bytes and outcome; what only it reads, LayoutsAgainstBiopython checks.
class CliRecordsByLayout : public TCliTest {};

TEST_F(CliRecordsByLayout, AsTheFilterReadsThem) {
    if (const std::string why = kFolder.SkipReason(); !why.empty()) GTEST_SKIP() << why;
    int read = 0;
    for (const std::string& record : SampleRecordNames(kRecords)) {
        const auto [outcome, expectedChain] = ExpectedOutcome(kRecords, record, emIntelligent);
        if (outcome == "no-start") continue;
        SCOPED_TRACE(record);
        ++read;
        const std::string source = (kRecords / record).string();
        const std::string target = PathOf("chain.ptn");
        const TProgramResult result = Extract({"-o", target, source});
        EXPECT_EQ(result.ExitStatus, outcome == "complete" ? 0 : 1);
        EXPECT_EQ(result.Errors, ExpectedErrors(source, record, emIntelligent, outcome));
        EXPECT_TRUE(Read(target) == Read(expectedChain.string()))
            << "chain differs from " << expectedChain;
    }
    EXPECT_GE(read, 10);
}

// Without the records folder there is no case: the folder test above says why.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CliRecords);

INSTANTIATE_TEST_SUITE_P(Methods, CliRecordsFolder, testing::Values(emNcbiOptimized, emIntelligent),
                         [](const auto& row) { return std::string(MethodOption(row.param)); });

}  // namespace
