// Reading the sample folder's names and expectations.
#include "SampleRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

TRecordsFolder FindRecords(const std::filesystem::path& built, bool builtNamed) {
    const char* named = std::getenv("RAVELIND_RECORDS_DIR");
    if (named != nullptr && *named != '\0') return {named, true};
    const char* ci = std::getenv("CI");
    return {built, builtNamed || (ci != nullptr && std::string_view(ci) == "true")};
}

std::string TRecordsFolder::SkipReason() const {
    if (Required || std::filesystem::is_directory(Path)) return {};
    return "no records folder at " + Path.string() +
           "; set RAVELIND_RECORDS_DIR to the folder of sample records";
}

std::string TestNamePart(std::string_view record) {
    std::string name(record);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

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
