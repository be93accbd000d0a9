// The request's own rules, which need no file.
#include "RequestChecks.h"

#include <algorithm>
#include <string>
#include <utility>

#include "ErrorMessages.h"
#include "Errors.h"
#include "MethodNames.h"
#include "Translation.h"
#include "methods/IntegerText.h"

namespace {

// The rules between options that depend on the sources given.
void CheckCombination(const TBatchRequest& request) {
    if (request.Directory && request.Directory->empty()) {
        throw EUsageError(_("--directory: the folder's name is empty"));
    }
    if (std::count(request.Sources.begin(), request.Sources.end(), kStandardStream) > 1) {
        throw EUsageError(_("standard input (\"-\") given as SOURCE more than once"));
    }
    if (request.Fasta && request.Features) {
        throw EUsageError(_("--fasta writes chains; the feature options write features instead"));
    }
    if (request.Features == foCheck && (request.Output || request.Directory)) {
        throw EUsageError(_("--check-translations writes no target"));
    }
    if (request.Features == foOtherBases && request.FeatureKeys.empty()) {
        throw EUsageError(_("--features: no feature key given"));
    }
    // FASTA entries can follow one another in one file; chains cannot.
    const bool entries = request.Fasta || request.Features;
    if (request.Output && request.Sources.size() > 1 && !entries) {
        throw EUsageError(
            _("--output takes a single SOURCE (--directory or --fasta take several)"));
    }
    if (request.Output && request.AllRecords && !entries) {
        throw EUsageError(_("--output with --all-records needs --fasta (each chain gets a file)"));
    }
    const bool readsStandardInput = std::find(request.Sources.begin(), request.Sources.end(),
                                              kStandardStream) != request.Sources.end();
    if (readsStandardInput && std::find(request.IdFiles.begin(), request.IdFiles.end(),
                                        kStandardStream) != request.IdFiles.end()) {
        throw EUsageError(_("standard input (\"-\") given both as SOURCE and to --ids"));
    }
    for (const std::string& id : request.Ids) {
        if (id.find_first_of("\r\n") != std::string::npos) {
            throw EUsageError(_("--id: an ID cannot hold a line break"));
        }
        // An empty choice would be no choice at all: every record.
        if (id.empty()) throw EUsageError(_("--id: an ID cannot be empty"));
    }
    if (readsStandardInput && request.AllRecords && !entries && !request.Directory) {
        throw EUsageError(
            _("standard input with --all-records needs --directory for its files (or --fasta)"));
    }
    // A named target says its compression by its name; standard output has none.
    const bool writesStandardOutput = request.Output ? *request.Output == kStandardStream
                                                     : readsStandardInput && !request.Directory;
    if (request.Gzip && !writesStandardOutput) {
        throw EUsageError(
            _("--gzip is for standard output; a named target is compressed when "
              "its name ends in \".gz\""));
    }
}

// The column method's texts are converted before any source is opened: a typo must not cost a
// target its contents.
void CheckParameters(const TBatchRequest& request) {
    if (request.Method != emNcbiOptimized) {
        // Another method would leave it unused, in silence.
        if (!request.ParametersGiven.empty()) {
            throw EUsageError(
                Format(_("%s needs -m column; the method is %s"),
                       {request.ParametersGiven.front(), MethodNameOf(request.Method)}));
        }
        return;
    }
    const TColumnParameters& parameters = request.Parameters;
    const std::pair<const char*, const std::string*> texts[] = {
        {"--indentation", &parameters.Indentation},
        {"--block-length", &parameters.BlockLength},
        {"--block-separation", &parameters.BlockSeparation},
    };
    for (const auto& [option, text] : texts) {
        try {
            TextToInteger(*text);
        } catch (const EConvertError& error) {
            throw EInvalidParameterText(std::string(option) + ": " + ErrorMessage(error));
        }
    }
}

}  // namespace

void CheckRequest(const TBatchRequest& request) {
    CheckCombination(request);
    CheckParameters(request);
}
