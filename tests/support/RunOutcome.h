// What a run leaves behind, as one value that tests compare and print: the error that ended it,
// named with its type, code and message, and the target's bytes.
#pragma once

#include <exception>
#include <ostream>
#include <string>

#include "run/ExtractionRun.h"

struct TRunOutcome {
    std::string Error;  // "" on success, else as DescribeError names it
    bool TargetExists = false;
    std::string Target;

    bool operator==(const TRunOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRunOutcome& outcome);

// Names an error by its type and message, with the code of an I/O error:
// "EInOutError 5: File access denied", "ESequenceSectionError: In der Quelldatei ...".
std::string DescribeError(const std::exception& error);

// The same for the exception being handled; one of no standard type is named as such.
std::string DescribeCurrentError();

// How DescribeError names the I/O error of `code`.
std::string InOutFailure(int code);

// How DescribeError names the errors of the sequence section.
std::string NoStartMarkerFailure();
std::string LooseStartMarkerFailure();
std::string NoEndMarkerFailure();

// Performs the run and reads back what it left at the target path (a regular file's bytes; a
// device or a pipe has none).
TRunOutcome RunAndCollect(const TExtractionRequest& request, const TRunBuffers& buffers = {});

// The whole contents of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
