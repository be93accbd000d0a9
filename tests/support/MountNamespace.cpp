// Entering a mount namespace of one's own, as root or as a user mapped to root.
#include "MountNamespace.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramRun.h"

namespace {

bool WriteSmallFile(const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool written =
        ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(descriptor) == 0 && written;
}

}  // namespace

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::optional<std::string> EnterOwnMountNamespace() {
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string direct = SystemError("a mount namespace");
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return direct + "; " + SystemError("a user namespace");
        }
        if (!WriteSmallFile("/proc/self/setgroups", "deny") ||
            !WriteSmallFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") ||
            !WriteSmallFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1")) {
            return SystemError("mapping the user namespace");
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return SystemError("making the mounts private");
    }
    return std::nullopt;
}

TChildText TextOfChild(const std::function<std::string()>& body) {
    TChildText result;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        result.Unavailable = SystemError("a pipe");
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::_exit(WriteAll(channel[1], body()) ? 0 : 2);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.Failure = "the child ended with status " + std::to_string(status);
    } else {
        result.Text = std::move(text);
    }
    return result;
}
