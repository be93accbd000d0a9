// The folder of real records with their expected chain files and outcomes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "methods/ExtractionMethods.h"

// The records folder: the environment's RAVELIND_RECORDS_DIR, else the one the build names. Only
// the build's default folder may be missing, and not under CI, so that a run that was meant to
// read the records can never pass without them.
struct TRecordsFolder {
    std::filesystem::path Path;
    bool Required = false;

    // Why the tests of records are skipped: the folder is missing and may be; empty when they
    // run (and fail, when it is missing but required).
    std::string SkipReason() const;
};

// `built` is the folder the build names; `builtNamed`, whether it was named on purpose.
TRecordsFolder FindRecords(const std::filesystem::path& built, bool builtNamed);

// The records of `folder`, sorted: every file but the expected outputs and the notes.
std::vector<std::string> SampleRecordNames(const std::filesystem::path& folder);

// A record's name as a part of a test's name, which takes letters, digits and '_' only: every
// other character becomes '_'.
std::string TestNamePart(std::string_view record);

struct TExpectedOutcome {
    // "complete", or the word of NAME.METHOD.outcome: "no-start" (no target is expected) or
    // "no-end".
    std::string Outcome;
    std::filesystem::path Chain;  // NAME.METHOD.ptn, the expected target
};

// What a run of `record` in `folder` by `method` with the initial parameters is expected to give.
TExpectedOutcome ExpectedOutcome(const std::filesystem::path& folder, const std::string& record,
                                 TExtractionMethod method);
