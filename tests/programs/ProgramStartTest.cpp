// What every program sets up before anything else: the signals that would end it for the fault
// of one run are ignored, as the kernel shows in /proc, and a write past the file-size limit is
// then an error of the run. The programs are started with those signals at their defaults, so
// that only their own start-up can ignore them.
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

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

class ProgramStartTest : public TempFolder {};

TEST_F(ProgramStartTest, EveryProgramIgnoresTheSignalsOfAFailedWrite) {
    const std::string fifo = PathOf("record.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const TProgram programs[] = {
#ifdef RAVELIND_WINDOW_PROGRAM
        {"window", RAVELIND_WINDOW_PROGRAM, {}, {"QT_QPA_PLATFORM=offscreen"}},
#endif
        // The others wait for a writer of the pipe while they are looked at.
        {"command line", RAVELIND_EXTRACT_PROGRAM, {"-q", "-o", PathOf("chain.ptn"), fifo}, {}},
#ifdef RAVELIND_DRIVER_PROGRAM
        {"driver", RAVELIND_DRIVER_PROGRAM, {fifo, PathOf("chain.ptn"), "ncbi"}, {}},
#endif
    };
    const unsigned long long wanted = SignalBit(SIGPIPE) | SignalBit(SIGXFSZ);
    for (const TProgram& program : programs) {
        SCOPED_TRACE(program.Name);
        TProgramStart start;
        start.Arguments = program.Arguments;
        start.Environment = program.Environment;
        const pid_t process = StartProgram(program.Path, start);
        ASSERT_GT(process, 0);
        // A program may take a moment to reach its start-up; one that never does fails here.
        std::optional<unsigned long long> ignored;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            ignored = IgnoredSignals(process);
            if (!ignored || (*ignored & wanted) == wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(process, SIGKILL);
        int status = 0;
        ::waitpid(process, &status, 0);
        ASSERT_TRUE(ignored) << "the program ended before it could be looked at";
        EXPECT_EQ(*ignored & wanted, wanted) << std::hex << "SigIgn " << *ignored;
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

}  // namespace
