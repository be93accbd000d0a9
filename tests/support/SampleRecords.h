// The folder of real records with their expected chain files and outcomes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ExtractionMethods.h"

// The records of `folder`, sorted: every file but the expected outputs and the notes.
std::vector<std::string> SampleRecordNames(const std::filesystem::path& folder);

struct TExpectedOutcome {
    // "complete", or the word of NAME.METHOD.outcome: "no-start" (no target is expected) or
    // "no-end".
    std::string Outcome;
    std::filesystem::path Chain;  // NAME.METHOD.ptn, the expected target
};

// What a run of `record` in `folder` by `method` with the initial parameters is expected to give.
TExpectedOutcome ExpectedOutcome(const std::filesystem::path& folder, const std::string& record,
                                 TExtractionMethod method);
