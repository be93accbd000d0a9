// Entering a mount namespace of one's own, as root or as a user mapped to root.
#include "MountNamespace.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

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
