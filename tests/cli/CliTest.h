// What the tests of the built ravelind-extract share: starting it in the test's folder, and the
// messages and lines it reports failures with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TempFolder.h"

// The run's messages, as the program reports them where no language is asked for: the column
// method's hint names the options that read the ORIGIN line, where the window names its radio
// button.
inline const std::string kNoStart = "No sequence section found in the source";
inline const std::string kLooseStart =
    kNoStart + ". Its ORIGIN line departs from NCBI's format; -m auto and -m filter read it";
// The same for a source whose sections begin with lines that only the record-layout method reads.
inline const std::string kLayoutStart =
    kNoStart +
    ". Its sections begin with an SQ line or an ORIGIN line with text; -m auto reads them";
inline const std::string kNoEnd = "The source ends before the end of the sequence section";
inline const std::string kDamaged = "The compressed source is damaged";

// "ravelind-extract: NAME: MESSAGE", as a failure of a source is reported.
inline std::string Failure(const std::string& name, const std::string& message) {
    return "ravelind-extract: " + name + ": " + message + "\n";
}

// The same for a failure of its target.
inline std::string TargetFailure(const std::string& source, const std::string& target,
                                 const std::string& message) {
    return Failure(source + " -> " + target, message);
}

class TCliTest : public TempFolder {
  protected:
    // Runs the program in the test's folder, so that relative names are taken from there, in
    // the C locale, whatever the caller's (LanguageTest runs it in others), with the catalogs
    // of the build tree.
    TProgramResult Extract(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& input = std::nullopt, int output = -1,
                           int errors = -1) const {
        TProgramStart start;
        start.Arguments = arguments;
        start.Environment = {"LC_ALL=C", "RAVELIND_TEXTDOMAINDIR=" RAVELIND_BUILD_LOCALEDIR};
        start.WorkingFolder = Folder().string();
        start.Output = output;
        start.Errors = errors;
        return RunProgram(RAVELIND_EXTRACT_PROGRAM, start, input);
    }

    // The same with standard input a pipe that delivers `pieces`, one read each.
    TProgramResult ExtractFedInPieces(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& pieces) const {
        TProgramStart start;
        start.Arguments = arguments;
        start.WorkingFolder = Folder().string();
        return RunProgram(RAVELIND_EXTRACT_PROGRAM, start, pieces);
    }
};
