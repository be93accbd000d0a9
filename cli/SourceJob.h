// One source of a batch: where it is read from, where its chain goes, and how messages name both.
#pragma once

#include <optional>
#include <string>

#include "CommandLine.h"
#include "ExtractionRun.h"
#include "FileIdentity.h"

struct TSourceJob {
    std::string SourceName;  // the argument, or "standard input"
    TRunFile Source;
    std::string TargetName;  // the path, or "standard output"
    TRunFile Target;
};

// The job for the SOURCE argument `source`: its target is --output as given, else standard
// output for standard input, else the name the window proposes (DeriveTargetName), beside the
// source or, with --directory, in that folder; standard input's name there is "stdin.ptn".
TSourceJob PlanJob(const TCommandLine& commandLine, const std::string& source);

// The identity of the file that `file` reaches now: the named file, or the open descriptor's.
// Nothing when there is none or it cannot be looked at; the run reports that when it opens it.
std::optional<TFileIdentity> IdentityOfFile(const TRunFile& file);
