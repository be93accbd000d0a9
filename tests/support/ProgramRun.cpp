// Started programs, with their streams captured in anonymous files.
#include "ProgramRun.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "io/FileHandle.h"

namespace {

// Exit statuses of a child that could not become the program.
constexpr int kSetupFailed = 120;
constexpr int kExecFailed = 127;

TFileHandle CaptureFile() { return TFileHandle(::memfd_create("captured", MFD_CLOEXEC)); }

std::string ReadCaptured(const TFileHandle& file) {
    std::string bytes;
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(file.Descriptor(), buffer, sizeof buffer, offset);
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    return bytes;
}

}  // namespace

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

bool FeedInPieces(int descriptor, const std::vector<std::string>& pieces) {
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        if (index > 0) {
            // Waits for the pipe to be empty; the reader closing its end wakes the wait at once.
            for (int unread = 1; unread > 0;) {
                if (::ioctl(descriptor, FIONREAD, &unread) != 0) return false;
                pollfd gone{descriptor, 0, 0};
                if (unread > 0 && ::poll(&gone, 1, 1) > 0) return false;
            }
        }
        if (!WriteAll(descriptor, pieces[index])) return false;
    }
    return true;
}

pid_t StartProgram(const std::string& path, const TProgramStart& start) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    for (const int signal : {SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (start.FileSizeLimit) {
        const rlimit limit{*start.FileSizeLimit, *start.FileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kSetupFailed);
    }
    if (!start.WorkingFolder.empty() && ::chdir(start.WorkingFolder.c_str()) != 0) {
        ::_exit(kSetupFailed);
    }
    for (const std::string& setting : start.Environment) {
        const auto equals = setting.find('=');
        if (equals == std::string::npos) {
            ::unsetenv(setting.c_str());
        } else {
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const struct {
        int Given;
        int Stream;
    } streams[] = {
        {start.Input, STDIN_FILENO}, {start.Output, STDOUT_FILENO}, {start.Errors, STDERR_FILENO}};
    for (const auto& [given, stream] : streams) {
        // dup2 clears close-on-exec on the copies, which are all the program keeps.
        if (given != kClosedStream && ::dup2(given >= 0 ? given : null, stream) < 0) {
            ::_exit(kSetupFailed);
        }
    }
    for (const auto& [given, stream] : streams) {
        if (given == kClosedStream) ::close(stream);
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : start.Arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(kExecFailed);
}

namespace {

TProgramResult RunProgramFed(const std::string& path, TProgramStart start,
                             const std::vector<std::string>* input) {
    const TFileHandle output = start.Output == -1 ? CaptureFile() : TFileHandle();
    const TFileHandle errors = start.Errors == -1 ? CaptureFile() : TFileHandle();
    if (output.IsOpen()) start.Output = output.Descriptor();
    if (errors.IsOpen()) start.Errors = errors.Descriptor();
    int pipe[2] = {-1, -1};
    if (input != nullptr && ::pipe2(pipe, O_CLOEXEC) == 0) start.Input = pipe[0];
    TFileHandle pipeRead(pipe[0]);
    TFileHandle pipeWrite(pipe[1]);
    // A program that stops reading ends the feeding with EPIPE, not this process.
    if (pipeWrite.IsOpen()) std::signal(SIGPIPE, SIG_IGN);

    const pid_t child = StartProgram(path, start);
    // Only the program reads the pipe, so that it reports a reader gone when the program is.
    pipeRead = TFileHandle();
    std::thread feeder;
    if (pipeWrite.IsOpen()) {
        // Fed while the program reads, so that an input longer than the pipe holds cannot stall
        // either side.
        feeder = std::thread([&] {
            FeedInPieces(pipeWrite.Descriptor(), *input);
            pipeWrite = TFileHandle();
        });
    }
    TProgramResult result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    }
    if (feeder.joinable()) feeder.join();
    if (output.IsOpen()) result.Output = ReadCaptured(output);
    if (errors.IsOpen()) result.Errors = ReadCaptured(errors);
    return result;
}

}  // namespace

TProgramResult RunProgram(const std::string& path, TProgramStart start,
                          const std::optional<std::string>& input) {
    if (input) return RunProgram(path, std::move(start), std::vector<std::string>{*input});
    return RunProgramFed(path, std::move(start), nullptr);
}

TProgramResult RunProgram(const std::string& path, TProgramStart start,
                          const std::vector<std::string>& pieces) {
    return RunProgramFed(path, std::move(start), &pieces);
}

namespace {

// The state letter of a /proc stat file, after the command's parenthesis.
std::optional<char> StateInStat(const std::filesystem::path& stat) {
    std::ifstream file(stat);
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || end + 2 >= line.size()) return std::nullopt;
    return line[end + 2];
}

}  // namespace

std::optional<char> StateOf(pid_t process) {
    return StateInStat("/proc/" + std::to_string(process) + "/stat");
}

bool EveryThreadWaits(pid_t process) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        if (StateInStat(task.path() / "stat") != 'S') return false;
    }
    return !error;
}
