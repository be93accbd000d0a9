// The files that the sources of one batch have begun to write.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "io/FileIdentity.h"
#include "io/RunFile.h"

// Known by the file they reach, not by their names, so that a later source whose target is
// the same file under another name (out/P01.ptn and ./out/P01.ptn, a link) cannot replace what
// an earlier one wrote. Only regular files count: a device or a pipe holds nothing to replace.
class TWrittenTargets {
  public:
    // The number of the source that wrote the file `target` reaches now, or nothing.
    std::optional<std::size_t> WriterOf(const TRunFile& target) const;

    // Records that the source number `source` has opened `target` for its chains.
    void Add(const TRunFile& target, std::size_t source);

  private:
    struct TWritten {
        TFileIdentity File;
        std::size_t Source;
    };

    std::vector<TWritten> written_;
};
