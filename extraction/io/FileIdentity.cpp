// File identities from fstat and fstatfs, and the rule that compares them.
#include "io/FileIdentity.h"

#include <cerrno>

#include <sys/stat.h>
#include <sys/vfs.h>

#include "Errors.h"

namespace {

// The magic number of overlay file systems, as <linux/magic.h> defines it.
constexpr long kOverlayMagic = 0x794c7630;

TFileIdentity FromStatus(const struct stat& status, const struct statfs& fileSystem) {
    TFileIdentity identity;
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = status.st_size;
    identity.ChangeSeconds = status.st_ctim.tv_sec;
    identity.ChangeNanoseconds = status.st_ctim.tv_nsec;
    identity.OnOverlay = static_cast<long>(fileSystem.f_type) == kOverlayMagic;
    identity.IsRegular = S_ISREG(status.st_mode);
    identity.IsFolder = S_ISDIR(status.st_mode);
    return identity;
}

}  // namespace

TFileIdentity IdentityOf(int descriptor, TFileRole role) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) ThrowSystemError(errno, role);
    // A file system that cannot say what it is is taken for an ordinary one.
    struct statfs fileSystem {};
    if (::fstatfs(descriptor, &fileSystem) != 0) fileSystem.f_type = 0;
    return FromStatus(status, fileSystem);
}

std::optional<TFileIdentity> IdentityOfName(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    struct statfs fileSystem {};
    if (::statfs(path.c_str(), &fileSystem) != 0) fileSystem.f_type = 0;
    return FromStatus(status, fileSystem);
}

bool IsSameInode(const TFileIdentity& first, const TFileIdentity& second) {
    return first.Device == second.Device && first.Inode == second.Inode;
}

bool IsSameFile(const TFileIdentity& first, const TFileIdentity& second) {
    if (first.Inode != second.Inode) return false;
    if (first.Device == second.Device) return true;
    return (first.OnOverlay || second.OnOverlay) && first.Size == second.Size &&
           first.ChangeSeconds == second.ChangeSeconds &&
           first.ChangeNanoseconds == second.ChangeNanoseconds;
}
