// A file of a run as the caller names it: a path to open, or a descriptor that is already open.
#pragma once

#include <string>
#include <utility>
#include <variant>

// A source or target that is already open, as standard input and output are. The run reads or
// writes it where it stands and never reopens, truncates or closes it; it is checked against the
// other file and locked (when it is a regular file) as a file opened by name is.
struct TOpenDescriptor {
    int Descriptor = -1;
};

// A source or target named by its path, which the run opens.
struct TNamedFile {
    TNamedFile() = default;
    TNamedFile(std::string path) : Path(std::move(path)) {}

    std::string Path;
};

// One file of a run: a path to open, or a descriptor already open. The path is wrapped, not a
// bare std::string: libstdc++ 12 takes a variant of a string and a trivial struct never to be
// empty, so that a copy whose allocation fails would destroy a string it never made.
using TRunFile = std::variant<TNamedFile, TOpenDescriptor>;
