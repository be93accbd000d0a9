// The files that the sources of one batch have begun to write.
#pragma once

#include <string>
#include <vector>

#include "ExtractionRun.h"
#include "FileIdentity.h"

// Known by the file they reach, not by their names, so that a later source whose target is
// the same file under another name (out/P01.ptn and ./out/P01.ptn, a link) cannot replace what
// an earlier one wrote. Only regular files count: a device or a pipe holds nothing to replace.
class TWrittenTargets {
  public:
    // The name of the source that wrote the file `target` reaches now, or nullptr.
    const std::string* WriterOf(const TRunFile& target) const;

    // Records that the source `sourceName` has opened `target` for its chain.
    void Add(const TRunFile& target, const std::string& sourceName);

  private:
    struct TWritten {
        TFileIdentity File;
        std::string SourceName;
    };

    std::vector<TWritten> written_;
};
