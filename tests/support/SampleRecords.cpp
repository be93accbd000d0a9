// Reading the sample folder's names and expectations.
#include "SampleRecords.h"

#include <algorithm>
#include <fstream>

std::vector<std::string> SampleRecordNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".ptn" && extension != ".outcome" && extension != ".md") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TExpectedOutcome ExpectedOutcome(const std::filesystem::path& folder, const std::string& record,
                                 TExtractionMethod method) {
    const std::string stem = record + (method == emNcbiOptimized ? ".ncbi" : ".intelligent");
    TExpectedOutcome expected{"complete", folder / (stem + ".ptn")};
    const std::filesystem::path outcomeFile = folder / (stem + ".outcome");
    if (std::filesystem::exists(outcomeFile)) std::ifstream(outcomeFile) >> expected.Outcome;
    return expected;
}
