// Starting a built program as a shell or a script starts it, and collecting what it left.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// A standard stream the program starts without.
inline constexpr int kClosedStream = -2;

// How a program is started. Its SIGPIPE and SIGXFSZ are at their defaults and no signal is
// blocked, so that only its own start-up can change them.
struct TProgramStart {
    std::vector<std::string> Arguments;
    // NAME=VALUE set on top of the caller's own, in turn; a NAME alone is unset.
    std::vector<std::string> Environment;
    std::optional<rlim_t> FileSizeLimit;
    std::string WorkingFolder;  // empty: the caller's
    // Descriptors of the caller for the program's standard streams; -1 is /dev/null,
    // kClosedStream leaves the stream closed, as the shell's "<&-" does.
    int Input = -1;
    int Output = -1;
    int Errors = -1;
};

// Writes all of `bytes` to `descriptor`, carrying on after short writes, as a feeder of a pipe
// does; returns whether every byte went.
bool WriteAll(int descriptor, std::string_view bytes);

// Writes `pieces` to the pipe `descriptor` one after another, each only once the reader has
// taken every byte of the one before, so that one read of the reader gets at most one piece (a
// piece of up to PIPE_BUF bytes whole, as one write makes it); returns whether every byte went,
// false as soon as the reader is gone.
bool FeedInPieces(int descriptor, const std::vector<std::string>& pieces);

// Starts `path` and returns its process id without waiting for it.
pid_t StartProgram(const std::string& path, const TProgramStart& start);

// The state letter of a started program's main thread (S: waiting), or nothing once it is gone.
std::optional<char> StateOf(pid_t process);
// Whether every thread of the program waits, as a worker does whose work has ended.
bool EveryThreadWaits(pid_t process);

// What a finished program left.
struct TProgramResult {
    int ExitStatus = -1;  // -1 when it was ended by a signal
    int Signal = 0;
    std::string Output;  // captured standard output, unless the start named a descriptor
    std::string Errors;  // captured standard error, likewise
};

// Runs `path` to its end. Standard output and standard error are captured wherever `start`
// leaves them at -1 (a closed one stays closed); `input`, when given, reaches standard input
// through a pipe.
TProgramResult RunProgram(const std::string& path, TProgramStart start,
                          const std::optional<std::string>& input = std::nullopt);

// The same with standard input a pipe fed in `pieces`, as FeedInPieces feeds it.
TProgramResult RunProgram(const std::string& path, TProgramStart start,
                          const std::vector<std::string>& pieces);
