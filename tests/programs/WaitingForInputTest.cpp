// The command line while it waits for a pipe that delivers nothing yet: the IDs of --ids are read
// as a source is, so that a stop signal ends the wait; a stop signal that was ignored when the
// program started (nohup, trap '' HUP) stays ignored there.
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "Records.h"
#include "TempFolder.h"
#include "io/FileHandle.h"

namespace {

using namespace std::chrono_literals;

class WaitingForInputTest : public TempFolder {
  protected:
    // Starts the program, opens the writing end of the named pipe "in.fifo" once the program has
    // opened it for reading, writes `head` and waits until the program waits for more.
    pid_t StartWaiting(const std::string& program, const std::vector<std::string>& arguments,
                       std::string_view head, TFileHandle& writer) const {
        TProgramStart start;
        start.Arguments = arguments;
        start.WorkingFolder = Folder().string();
        const pid_t process = StartProgram(program, start);
        const std::string fifo = PathOf("in.fifo");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!writer.IsOpen() && std::chrono::steady_clock::now() < deadline) {
            writer = TFileHandle(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (!writer.IsOpen()) std::this_thread::sleep_for(2ms);
        }
        if (writer.IsOpen()) writer.WriteAll(head);
        while (std::chrono::steady_clock::now() < deadline && StateOf(process) != 'S') {
            std::this_thread::sleep_for(2ms);
        }
        // Some more time in the wait: the program is reading the pipe, or is about to.
        std::this_thread::sleep_for(50ms);
        return process;
    }

    // Waits for the process to end, at most 20 s (it is killed then); returns its status.
    static std::optional<int> Ended(pid_t process) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(process, &status, WNOHANG) == process) return status;
            std::this_thread::sleep_for(2ms);
        }
        ::kill(process, SIGKILL);
        ::waitpid(process, &status, 0);
        return std::nullopt;
    }

    void SetUp() override {
        TempFolder::SetUp();
        ASSERT_EQ(::mkfifo(PathOf("in.fifo").c_str(), 0600), 0);
    }
};

TEST_F(WaitingForInputTest, AStopSignalEndsTheWaitForTheIdsOfAPipe) {
    Write("a.gb", kSmallRecord);
    Write("a.ptn", "older");
    TFileHandle writer;
    const pid_t process =
        StartWaiting(RAVELIND_EXTRACT_PROGRAM, {"--ids", "in.fifo", "a.gb"}, "SMALL\n", writer);
    ASSERT_TRUE(writer.IsOpen()) << "the program never opened the IDs' pipe";
    ASSERT_EQ(::kill(process, SIGINT), 0);
    const std::optional<int> status = Ended(process);
    ASSERT_TRUE(status) << "the program went on waiting for the IDs";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << "status " << *status;
    EXPECT_EQ(Read(PathOf("a.ptn")), "older");
}

TEST_F(WaitingForInputTest, AStopSignalIgnoredAtTheStartStaysIgnored) {
    TFileHandle writer;
    const pid_t process = StartWaiting(
        "/bin/sh",
        {"-c", "trap '' HUP; exec \"$0\" -o chain.ptn in.fifo", RAVELIND_EXTRACT_PROGRAM},
        kSmallRecord.substr(0, 40), writer);
    ASSERT_TRUE(writer.IsOpen()) << "the program never opened its source";
    ASSERT_EQ(::kill(process, SIGHUP), 0);
    std::this_thread::sleep_for(50ms);
    std::string_view rest = kSmallRecord.substr(40);
    writer.WriteAll(rest);
    writer = TFileHandle();
    const std::optional<int> status = Ended(process);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_EQ(Read(PathOf("chain.ptn")), kSmallResidues);
}

}  // namespace
