// Helpers for tests of whole runs: a small record, requests, and what a run leaves behind as one
// comparable value.
#pragma once

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "Errors.h"
#include "ExtractionRun.h"

// A record whose sequence section is one full NCBI line and one short line, and its residues.
inline constexpr std::string_view kSmallRecord =
    "LOCUS       SMALL\n"
    "ORIGIN      \n"
    "        1 gatcctccat atacaacggt atctccacct caggtttaga tctcaacaac ggaaccattg\n"
    "       61 ccgacatgag\n"
    "//\n";
inline constexpr std::string_view kSmallResidues =
    "gatcctccatatacaacggtatctccacctcaggtttagatctcaacaacggaaccattgccgacatgag";

inline TExtractionRequest MakeRequest(TExtractionMethod method, std::string source,
                                      std::string target) {
    TExtractionRequest request;
    request.Method = method;
    request.SourcePath = std::move(source);
    request.TargetPath = std::move(target);
    return request;
}

struct TRunOutcome {
    std::string Error;  // "" on success, else the error's type, code and message
    bool TargetExists = false;
    std::string Target;

    bool operator==(const TRunOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TRunOutcome& outcome) {
    out << '{' << (outcome.Error.empty() ? "success" : outcome.Error) << ", ";
    if (!outcome.TargetExists) return out << "no target}";
    return out << "target \"" << outcome.Target << "\"}";
}

// Names the exception being handled, e.g. "EInOutError 5: File access denied".
inline std::string DescribeCurrentError() {
    try {
        throw;
    } catch (const EInOutError& error) {
        return "EInOutError " + std::to_string(error.Code()) + ": " + error.what();
    } catch (const EConvertError& error) {
        return std::string("EConvertError: ") + error.what();
    } catch (const EDivByZero& error) {
        return std::string("EDivByZero: ") + error.what();
    } catch (const ESequenceSectionError& error) {
        return std::string("ESequenceSectionError: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("unexpected error: ") + error.what();
    }
}

// Performs the run and reads back what it left at the target path (a regular file's bytes).
inline TRunOutcome RunAndCollect(const TExtractionRequest& request,
                                 const TRunBuffers& buffers = {}) {
    TRunOutcome outcome;
    try {
        RunExtraction(request, buffers);
    } catch (...) {
        outcome.Error = DescribeCurrentError();
    }
    outcome.TargetExists = std::filesystem::exists(request.TargetPath);
    // A device or a pipe as the target has no contents to read back.
    if (std::filesystem::is_regular_file(request.TargetPath)) {
        std::ifstream in(request.TargetPath, std::ios::binary);
        outcome.Target.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return outcome;
}
