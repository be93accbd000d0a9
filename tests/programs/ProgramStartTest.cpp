// What every program sets up before anything else: the signals that would end it for the fault
// of one run are ignored, as the kernel shows in /proc, and a write past the file-size limit is
// then an error of the run; standard descriptors it was started without are opened on /dev/null,
// so that no file of a run takes their numbers. The programs are started with those signals at
// their defaults, so that only their own start-up can ignore them.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"

namespace {

struct TProgram {
    const char* Name;
    std::string Path;
    std::vector<std::string> Arguments;
    std::vector<std::string> Environment;  // NAME=VALUE set on top of the test's own
};

// The signals the process ignores, from the SigIgn line of its status; nothing once it is gone.
std::optional<unsigned long long> IgnoredSignals(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigIgn:")) return std::stoull(line.substr(7), nullptr, 16);
    }
    return std::nullopt;
}

unsigned long long SignalBit(int signal) { return 1ULL << (signal - 1); }

// What descriptor `descriptor` of the process is open on and whether for reading or writing
// ("/dev/null w"); nothing while it is closed.
std::optional<std::string> OpenFile(pid_t process, int descriptor) {
    const std::string number = std::to_string(descriptor);
    const std::string base = "/proc/" + std::to_string(process);
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink(base + "/fd/" + number, error);
    if (error) return std::nullopt;
    std::ifstream info(base + "/fdinfo/" + number);
    for (std::string line; std::getline(info, line);) {
        if (!line.starts_with("flags:")) continue;
        const int access = static_cast<int>(std::stoul(line.substr(6), nullptr, 8)) & O_ACCMODE;
        return file.string() + (access == O_RDONLY ? " r" : access == O_WRONLY ? " w" : " rw");
    }
    return std::nullopt;
}

// Starts `program` and looks at it until `seen` holds of it (or 20 seconds have passed, since a
// program may take a moment to reach its start-up); then ends it. Returns whether it held, and
// false when the program ended before.
bool HoldsWhileWaiting(const TProgram& program, const TProgramStart& start,
                       const std::function<bool(pid_t)>& seen) {
    const pid_t process = StartProgram(program.Path, start);
    if (process <= 0) return false;
    bool held = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        held = seen(process);
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(process, SIGKILL);
    int status = 0;
    ::waitpid(process, &status, 0);
    return held;
}

class ProgramStartTest : public TempFolder {
  protected:
    // Every program, each waiting for a writer of the named pipe once it has started (the window
    // waits for its user).
    std::vector<TProgram> WaitingPrograms() const {
        const std::string fifo = PathOf("record.fifo");
        if (!Exists(fifo)) {
            EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        }
        return {
#ifdef RAVELIND_WINDOW_PROGRAM
            {"window", RAVELIND_WINDOW_PROGRAM, {}, {"QT_QPA_PLATFORM=offscreen"}},
#endif
            {"command line", RAVELIND_EXTRACT_PROGRAM, {"-q", "-o", PathOf("chain.ptn"), fifo}, {}},
#ifdef RAVELIND_DRIVER_PROGRAM
            {"driver", RAVELIND_DRIVER_PROGRAM, {fifo, PathOf("chain.ptn"), "ncbi"}, {}},
#endif
        };
    }

    // Runs the command line in the test's folder with the standard streams given.
    TProgramResult Extract(const std::vector<std::string>& arguments, int input, int output,
                           int errors) const {
        TProgramStart start;
        start.Arguments = arguments;
        start.WorkingFolder = Folder().string();
        start.Input = input;
        start.Output = output;
        start.Errors = errors;
        return RunProgram(RAVELIND_EXTRACT_PROGRAM, start);
    }
};

TEST_F(ProgramStartTest, EveryProgramIgnoresTheSignalsOfAFailedWrite) {
    const unsigned long long wanted = SignalBit(SIGPIPE) | SignalBit(SIGXFSZ);
    for (const TProgram& program : WaitingPrograms()) {
        SCOPED_TRACE(program.Name);
        TProgramStart start;
        start.Arguments = program.Arguments;
        start.Environment = program.Environment;
        std::optional<unsigned long long> ignored;
        const bool held = HoldsWhileWaiting(program, start, [&](pid_t process) {
            ignored = IgnoredSignals(process);
            return ignored && (*ignored & wanted) == wanted;
        });
        ASSERT_TRUE(ignored) << "the program ended before it could be looked at";
        EXPECT_TRUE(held) << std::hex << "SigIgn " << *ignored;
    }
}

TEST_F(ProgramStartTest, EveryProgramOpensItsClosedStandardDescriptorsOnDevNull) {
    const std::vector<std::string> wanted = {"/dev/null r", "/dev/null r", "/dev/null r"};
    for (const TProgram& program : WaitingPrograms()) {
        SCOPED_TRACE(program.Name);
        TProgramStart start;
        start.Arguments = program.Arguments;
        start.Environment = program.Environment;
        start.Input = start.Output = start.Errors = kClosedStream;
        std::vector<std::string> seen;
        const bool held = HoldsWhileWaiting(program, start, [&](pid_t process) {
            seen.clear();
            for (const int descriptor : {0, 1, 2}) {
                seen.push_back(OpenFile(process, descriptor).value_or("closed"));
            }
            return seen == wanted;
        });
        EXPECT_TRUE(held) << "last seen: " << testing::PrintToString(seen);
    }
}

// With standard input and error closed, the first source would take descriptor 0 and the FASTA
// file descriptor 2, which then received the messages of the sources that fail.
TEST_F(ProgramStartTest, AMessageNeverLandsInATarget) {
    Write("g1.gb", kSmallRecord);
    Write("bad.gb", "LOCUS       BAD\n//\n");
    Write("g2.gb", kSmallRecord);
    const std::vector<std::string> arguments = {"-f",    "-o",     "all.fasta",
                                                "g1.gb", "bad.gb", "g2.gb"};
    const TProgramResult open = Extract(arguments, -1, -1, -1);
    ASSERT_EQ(open.ExitStatus, 1) << open.Errors;
    const std::string entries = Read(PathOf("all.fasta"));
    ASSERT_NE(entries, "");
    std::filesystem::remove(PathOf("all.fasta"));
    const TProgramResult result = Extract(arguments, kClosedStream, -1, kClosedStream);
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(Read(PathOf("all.fasta")), entries);
}

// A source opened while standard output was closed would be the target of "-o -" and refused as
// the source itself; standard output on /dev/null takes the chain as /dev/null does.
TEST_F(ProgramStartTest, AClosedStandardOutputIsNoSource) {
    const std::string source = Write("a.gb", kSmallRecord);
    for (const int input : {-1, kClosedStream}) {
        SCOPED_TRACE(input == -1 ? "standard input open" : "standard input closed");
        const TProgramResult result = Extract({"-o", "-", "a.gb"}, input, kClosedStream, -1);
        // The chain went nowhere: an ordinary failed write of standard output.
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Errors, "ravelind-extract: a.gb -> standard output: I/O error 31\n");
        EXPECT_EQ(Read(source), kSmallRecord);
    }
}

TEST_F(ProgramStartTest, AWritePastTheFileSizeLimitIsAnErrorOfTheRun) {
    constexpr rlim_t kLimit = 1000;
    const auto [record, residues] = LongRecord(100);
    const std::string source = Write("record.gb", record);
    const std::string target = PathOf("chain.ptn");
    struct TCase {
        TProgram Program;
        std::string Message;
    };
    const TCase cases[] = {
        {{"command line", RAVELIND_EXTRACT_PROGRAM, {"-o", target, source}, {}},
         "ravelind-extract: " + source + " -> " + target + ": I/O error 223\n"},
#ifdef RAVELIND_DRIVER_PROGRAM
        {{"driver", RAVELIND_DRIVER_PROGRAM, {source, target, "ncbi"}, {}}, "I/O error 223\n"},
#endif
    };
    for (const auto& [program, message] : cases) {
        SCOPED_TRACE(program.Name);
        TProgramStart start;
        start.Arguments = program.Arguments;
        start.FileSizeLimit = kLimit;
        const TProgramResult result = RunProgram(program.Path, start);
        ASSERT_EQ(result.Signal, 0) << "ended by signal " << result.Signal;
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Errors, message);
        // The target keeps what was written up to the limit.
        EXPECT_EQ(ReadWholeFile(target), residues.substr(0, kLimit));
    }
}

#ifdef RAVELIND_WINDOW_PROGRAM
// Without a display the window's program says so in one line and ends with status 1, naming
// what it looked at; --version and --help need no display.
TEST_F(ProgramStartTest, TheWindowWithoutADisplay) {
    // A display number that no server of this machine answers.
    int unused = 990;
    while (Exists(std::string("/tmp/.X11-unix/X").append(std::to_string(unused)))) ++unused;
    const std::string display = std::string(":").append(std::to_string(unused));
    struct TCase {
        std::vector<std::string> Arguments;
        std::vector<std::string> Environment;
        int ExitStatus;
        std::string Output;
        std::string Errors;
    };
    const std::string usage =
        "Usage: ravelind [--help | --version]\n"
        "Opens the window that writes the residue letters of a GenBank or GenPept\n"
        "record's sequence section into a protein chain file (.ptn). The window\n"
        "reads no other argument; ravelind-extract(1) runs the same from a shell.\n";
    const TCase cases[] = {
        {{},
         {},
         1,
         "",
         "ravelind: no display could be opened (DISPLAY is not set, WAYLAND_DISPLAY is not "
         "set)\n"},
        {{},
         {"DISPLAY=" + display},
         1,
         "",
         "ravelind: no display could be opened (DISPLAY is \"" + display +
             "\", WAYLAND_DISPLAY is not set)\n"},
        {{"--version"}, {}, 0, "ravelind " RAVELIND_VERSION "\n", ""},
        {{"--help"}, {"DISPLAY=" + display}, 0, usage, ""},
        {{"-x", "--help", "--version"}, {}, 0, usage, ""},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Errors + row.Output);
        TProgramStart start;
        start.Arguments = row.Arguments;
        start.Environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                             "XDG_RUNTIME_DIR=" + Folder().string()};
        start.Environment.insert(start.Environment.end(), row.Environment.begin(),
                                 row.Environment.end());
        const TProgramResult result = RunProgram(RAVELIND_WINDOW_PROGRAM, start);
        EXPECT_EQ(result.Signal, 0);
        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_EQ(result.Output, row.Output);
        EXPECT_EQ(result.Errors, row.Errors);
    }
}
#endif

}  // namespace
