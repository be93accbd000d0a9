// Runs turned into comparable outcomes.
#include "RunOutcome.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Errors.h"

std::ostream& operator<<(std::ostream& out, const TRunOutcome& outcome) {
    out << '{' << (outcome.Error.empty() ? "success" : outcome.Error) << ", ";
    if (!outcome.TargetExists) return out << "no target}";
    return out << "target \"" << outcome.Target << "\"}";
}

std::string DescribeError(const std::exception& error) {
    std::string kind = "unexpected error";
    if (const auto* inOut = dynamic_cast<const EInOutError*>(&error)) {
        kind = "EInOutError " + std::to_string(inOut->Code());
    } else if (dynamic_cast<const EConvertError*>(&error) != nullptr) {
        kind = "EConvertError";
    } else if (dynamic_cast<const EDivByZero*>(&error) != nullptr) {
        kind = "EDivByZero";
    } else if (dynamic_cast<const ESequenceSectionError*>(&error) != nullptr) {
        kind = "ESequenceSectionError";
    } else if (dynamic_cast<const EOutOfMemory*>(&error) != nullptr) {
        kind = "EOutOfMemory";
    } else if (dynamic_cast<const EDecompressionError*>(&error) != nullptr) {
        kind = "EDecompressionError";
    }
    return kind + ": " + error.what();
}

std::string DescribeCurrentError() {
    try {
        throw;
    } catch (const std::exception& error) {
        return DescribeError(error);
    } catch (...) {
        return "an exception of no standard type";
    }
}

std::string InOutFailure(int code) { return DescribeError(EInOutError(code, frUnknown, 0)); }

std::string NoStartMarkerFailure() {
    return DescribeError(ESequenceSectionError(ESequenceSectionError::sfNoStartMarker));
}

std::string LooseStartMarkerFailure() {
    return DescribeError(ESequenceSectionError(ESequenceSectionError::sfLooseStartMarker));
}

std::string NoEndMarkerFailure() {
    return DescribeError(ESequenceSectionError(ESequenceSectionError::sfNoEndMarker));
}

TRunOutcome RunAndCollect(const TExtractionRequest& request, const TRunBuffers& buffers) {
    TRunOutcome outcome;
    try {
        RunExtraction(request, buffers);
    } catch (...) {
        outcome.Error = DescribeCurrentError();
    }
    // A name that the system refuses (too long, say) names no file.
    std::error_code ignored;
    outcome.TargetExists = std::filesystem::exists(request.TargetPath, ignored);
    if (std::filesystem::is_regular_file(request.TargetPath, ignored)) {
        outcome.Target = ReadWholeFile(request.TargetPath);
    }
    return outcome;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
