// A file of a run as the caller names it: a path to open, or a descriptor that is already open.
#pragma once

#include <string>
#include <variant>

// A source or target that is already open, as standard input and output are. The run reads or
// writes it where it stands and never reopens, truncates or closes it; it is checked against the
// other file and locked (when it is a regular file) as a file opened by name is.
struct TOpenDescriptor {
    int Descriptor = -1;
};

// One file of a run: a path to open, or a descriptor already open.
using TRunFile = std::variant<std::string, TOpenDescriptor>;
