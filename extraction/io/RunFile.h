// A file of a run as the caller names it: a path to open, or a descriptor that is already open.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <variant>

// A source or target that is already open, as standard input and output are. The run reads or
// writes it where it stands and never reopens, truncates or closes it; it is checked against the
// other file and locked (when it is a regular file) as a file opened by name is.
struct TOpenDescriptor {
    int Descriptor = -1;
};

// How a run writes a target that already exists.
enum TTargetStart {
    // Emptied as it is opened, as the window's run replaces a file.
    tsEmptied,
    // Written over from its start, its older bytes past the new ones cut off as it is closed:
    // emptying a large file first frees every page and block it had, which the writes then take
    // anew, and ext4 writes back a file emptied so when it is closed, on the run's thread. Until
    // it is closed, older bytes follow the new ones.
    tsWrittenOver,
};

// A source or target named by its path, which the run opens.
struct TNamedFile {
    TNamedFile() = default;
    TNamedFile(std::string path, TTargetStart start = tsEmptied)
        : Path(std::move(path)), Start(start) {}

    std::string Path;
    TTargetStart Start = tsEmptied;  // of a target
};

// Where the bytes of a source that is no file come from: a front end's own stream (a Python file
// object). The run reads it in blocks on the thread it reads every source on, to its end, as it
// reads a pipe: it is never opened, locked or closed by the run, and no target is checked
// against it.
class TSourceReader {
  public:
    virtual ~TSourceReader() = default;
    // Reads at most `size` bytes into `buffer`; returns how many arrived, 0 only at the end.
    // Throws what the stream's reading throws.
    virtual std::size_t ReadSome(char* buffer, std::size_t size) = 0;
};

struct TStreamSource {
    std::shared_ptr<TSourceReader> Reader;
};

// One file of a run: a path to open, a descriptor already open, or (as a source only) a stream. The
// path is wrapped, not a bare std::string: libstdc++ 12 takes a variant of a string and a trivial
// struct never to be empty, so that a copy whose allocation fails would destroy a string it never
// made.
using TRunFile = std::variant<TNamedFile, TOpenDescriptor, TStreamSource>;
