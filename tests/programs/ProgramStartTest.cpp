// What every program sets up before anything else: the signals that would end it for the fault
// of one run are ignored, as the kernel shows in /proc, and a write past the file-size limit is
// then an error of the run. The programs are started with those signals at their defaults, so
// that only their own start-up can ignore them.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"

namespace {

struct TProgram {
    const char* Name;
    std::string Path;  // empty when the build has no such program
    std::vector<std::string> Arguments;
    std::vector<std::string> Environment;  // NAME=VALUE set on top of the test's own
};

struct TLimits {
    std::optional<rlim_t> FileSize;
};

// Starts `path` with SIGPIPE and SIGXFSZ at their defaults, standard output to /dev/null and
// standard error to `errors` (or /dev/null).
pid_t Start(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const TLimits& limits, int errors = -1) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    for (const int signal : {SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (limits.FileSize) {
        const rlimit limit{*limits.FileSize, *limits.FileSize};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(120);
    }
    for (const std::string& setting : environment) {
        const auto equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(errors >= 0 ? errors : null, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
}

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
#ifdef RAVELIND_DRIVER_PROGRAM
        // It waits for a writer of the pipe while it is looked at.
        {"driver", RAVELIND_DRIVER_PROGRAM, {fifo, PathOf("chain.ptn"), "ncbi"}, {}},
#endif
    };
    if (std::size(programs) == 0) GTEST_SKIP() << "this build has no program to start";
    const unsigned long long wanted = SignalBit(SIGPIPE) | SignalBit(SIGXFSZ);
    for (const TProgram& program : programs) {
        SCOPED_TRACE(program.Name);
        const pid_t process = Start(program.Path, program.Arguments, program.Environment, {});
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

#ifdef RAVELIND_DRIVER_PROGRAM
TEST_F(ProgramStartTest, AWritePastTheFileSizeLimitIsAnErrorOfTheRun) {
    constexpr rlim_t kLimit = 1000;
    const auto [record, residues] = LongRecord(100);
    const std::string source = Write("record.gb", record);
    const std::string target = PathOf("chain.ptn");
    int errors[2];
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    const pid_t process = Start(RAVELIND_DRIVER_PROGRAM, {source, target, "ncbi"}, {},
                                {.FileSize = kLimit}, errors[1]);
    ::close(errors[1]);
    std::string message;
    char buffer[256];
    for (ssize_t count; (count = ::read(errors[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(process, &status, 0), process);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(message, "I/O error 223\n");
    // The target keeps what was written up to the limit.
    EXPECT_EQ(ReadWholeFile(target), residues.substr(0, kLimit));
}
#endif

}  // namespace
