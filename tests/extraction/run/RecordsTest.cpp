// Every sample record, run by both methods, gives exactly its expected chain file or outcome.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Errors.h"
#include "SampleRecords.h"
#include "TempFolder.h"
#include "run/ExtractionRun.h"

namespace {

const TRecordsFolder kFolder = FindRecords(RAVELIND_RECORDS_DIR, RAVELIND_RECORDS_NAMED != 0);
const std::filesystem::path kRecords = kFolder.Path;

struct TRecordCase {
    std::string Record;
    TExtractionMethod Method;
    TRunBuffers Buffers;
};

std::vector<TRecordCase> Cases() {
    std::vector<TRecordCase> cases;
    for (const std::string& name : SampleRecordNames(kRecords)) {
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            cases.push_back({name, method, {}});
            // Tiny blocks put a block boundary inside every line and marker.
            cases.push_back({name, method, {7, 5}});
        }
    }
    return cases;
}

class Records : public TempFolder, public testing::WithParamInterface<TRecordCase> {};

TEST(RecordsFolder, HoldsRecords) {
    if (const std::string why = kFolder.SkipReason(); !why.empty()) GTEST_SKIP() << why;
    EXPECT_GE(SampleRecordNames(kRecords).size(), 10u) << "no sample records in " << kRecords;
}

TEST_P(Records, GiveTheirExpectedChain) {
    const TRecordCase& row = GetParam();
    const auto [outcome, expectedChain] = ExpectedOutcome(kRecords, row.Record, row.Method);

    TExtractionRequest request;
    request.Method = row.Method;
    request.SourcePath = (kRecords / row.Record).string();
    request.TargetPath = PathOf("chain.ptn");
    std::string error = "none";
    ESequenceSectionError::TFault fault = ESequenceSectionError::sfNoEndMarker;
    try {
        RunExtraction(request, row.Buffers);
    } catch (const ESequenceSectionError& sectionError) {
        fault = sectionError.Fault();
        error = fault == ESequenceSectionError::sfNoEndMarker ? "no-end" : "no-start";
    }
    // A record that the filter reads but the column method finds no start marker in has an
    // ORIGIN line of another layout, and the message says so.
    if (error == "no-start" && row.Method == emNcbiOptimized) {
        const bool filterReads =
            std::filesystem::exists(kRecords / (row.Record + ".intelligent.ptn"));
        EXPECT_EQ(fault, filterReads ? ESequenceSectionError::sfLooseStartMarker
                                     : ESequenceSectionError::sfNoStartMarker);
    }
    if (outcome == "complete") {
        EXPECT_EQ(error, "none");
    } else {
        EXPECT_EQ(error, outcome);
    }
    if (outcome == "no-start") {
        EXPECT_FALSE(Exists(request.TargetPath));
    } else {
        ASSERT_TRUE(std::filesystem::exists(expectedChain)) << "no " << expectedChain;
        ASSERT_TRUE(Exists(request.TargetPath));
        EXPECT_TRUE(Read(request.TargetPath) == Read(expectedChain.string()))
            << "chain differs from " << expectedChain;
    }
}

// Without a records folder the suite has no cases; HoldsRecords says why.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Records);

INSTANTIATE_TEST_SUITE_P(Samples, Records, testing::ValuesIn(Cases()), [](const auto& caseInfo) {
    return TestNamePart(caseInfo.param.Record) +
           (caseInfo.param.Method == emNcbiOptimized ? "_ncbi" : "_intelligent") +
           (caseInfo.param.Buffers.ReadBlock < 64 ? "_tinyblocks" : "");
});

}  // namespace
