// File identities from fstat and fstatfs, and the rule that compares them.
#include "io/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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
    identity.ModificationSeconds = status.st_mtim.tv_sec;
    identity.ModificationNanoseconds = status.st_mtim.tv_nsec;
    identity.OnOverlay = static_cast<long>(fileSystem.f_type) == kOverlayMagic;
    identity.IsRegular = S_ISREG(status.st_mode);
    identity.IsFolder = S_ISDIR(status.st_mode);
    return identity;
}

// Reads what there is of `size` bytes at `offset`, carrying on after short reads (FUSE file
// systems may deliver less); returns the count, or nothing when a read fails.
std::optional<std::size_t> ReadAt(int descriptor, char* buffer, std::size_t size, off_t offset) {
    std::size_t count = 0;
    while (count < size) {
        const ssize_t got =
            ::pread(descriptor, buffer + count, size - count, offset + static_cast<off_t>(count));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        count += static_cast<std::size_t>(got);
    }
    return count;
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

bool HaveSameSizeAndTime(const TFileIdentity& first, const TFileIdentity& second) {
    return first.Size == second.Size && first.ModificationSeconds == second.ModificationSeconds &&
           first.ModificationNanoseconds == second.ModificationNanoseconds;
}

bool LookAlike(int first, const TFileIdentity& firstIdentity, int second,
               const TFileIdentity& secondIdentity) {
    if (!HaveSameSizeAndTime(firstIdentity, secondIdentity)) return false;
    // In pieces on the stack: the run allocates nothing once its target may exist.
    constexpr std::size_t kPiece = 4096;
    char firstBytes[kPiece];
    char secondBytes[kPiece];
    const auto compared =
        std::min(kComparedStart, static_cast<std::size_t>(std::max<off_t>(firstIdentity.Size, 0)));
    for (std::size_t offset = 0; offset < compared; offset += kPiece) {
        const std::size_t size = std::min(kPiece, compared - offset);
        const auto firstCount = ReadAt(first, firstBytes, size, static_cast<off_t>(offset));
        const auto secondCount = ReadAt(second, secondBytes, size, static_cast<off_t>(offset));
        if (!firstCount || !secondCount) return true;
        if (*firstCount != *secondCount || std::memcmp(firstBytes, secondBytes, *firstCount) != 0) {
            return false;
        }
        if (*firstCount < size) break;
    }
    return true;
}
