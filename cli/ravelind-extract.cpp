// ravelind-extract: the extraction from a shell, a script or a pipeline.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <span>

#include <unistd.h>

#include "Batch.h"
#include "CommandLine.h"
#include "ErrorMessages.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "Interruption.h"
#include "Language.h"
#include "ProcessStart.h"
#include "StopSignals.h"
#include "Translation.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

constexpr const char* kProgramName = "ravelind-extract";

// After a usage error, where to read more: the hint GNU programs give.
void EmitTryHelp() {
    std::fprintf(stderr, "%s\n",
                 Format(_("Try '%s --help' for more information."), {kProgramName}).c_str());
}

// Help and version go to standard output; a failure to write them is the command's failure.
int Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (!text.ends_with('\n')) std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? kSuccess : kFailure;
}

int ReportUsageError(const EUsageError& error) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, error.what());
    EmitTryHelp();
    return kUsageError;
}

int Main(int argc, char** argv) {
    TCommandLine commandLine;
    try {
        commandLine = ParseCommandLine(
            std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    } catch (const EUsageError& error) {
        return ReportUsageError(error);
    }
    switch (commandLine.Kind) {
        case ckHelp:
        case ckVersion:
            return Print(commandLine.Text);
        case ckExtract:
            break;
    }
    const bool showProgress = !commandLine.Quiet && ::isatty(STDERR_FILENO) == 1;
    TErrorReport report(stderr, commandLine.Sources.size(), showProgress);
    std::optional<TBatch> batch;
    try {
        batch.emplace(commandLine, report);
    } catch (const EUsageError& error) {
        return ReportUsageError(error);
    }
    return batch->Run();
}

}  // namespace

int main(int argc, char** argv) {
    InitializeProcess();
    InitializeLanguage();
    CatchStopSignals();
    int status = kFailure;
    try {
        status = Main(argc, argv);
    } catch (const EInterrupted& stop) {
        EndBySignal(stop.Signal());
    } catch (const std::bad_alloc&) {
        // Worded without a string of its own, which memory may no longer allow.
        std::fprintf(stderr, "%s: %s\n", kProgramName, _("Out of memory"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, ErrorMessage(error).c_str());
    }
    // A stop asked for after the last block read: the work is done, yet the shell must learn of
    // the signal as ever.
    if (const int signal = InterruptionSignal(); signal != 0) EndBySignal(signal);
    return status;
}
