// The source's and the target's opening, identity checks and locks.
#include "io/RunFileAccess.h"

#include <cerrno>
#include <cstdio>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "Interruption.h"

namespace {

// Locks the whole of a regular file (pipes and devices are never locked: the two ends of one
// pipe share an inode, so a lock on each would refuse every pipe). The lock belongs to the open
// file description, so two runs of one process, and a run whose target is its own source, meet
// each other's locks as two processes do. Nothing waits: a file in use fails the run at once.
void LockWholeFile(const TFileHandle& file, const TFileIdentity& identity, short type) {
    if (!identity.IsRegular) return;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.Descriptor(), F_OFD_SETLK, &lock) == 0) return;
    if (errno == EAGAIN || errno == EACCES)
        throw EInOutError(kSharingViolation, file.Role(), errno);
    // Any other answer (ENOLCK, EINVAL, ENOTSUP, as from file systems that keep no locks)
    // means there is no lock to be had here; a missing lock service must not stop a run.
}

// Opening a name that ends in a slash with O_CREAT fails with EISDIR even when that folder does
// not exist; then the missing folder is what the user must hear of, as for a source.
int TargetOpenError(int error, const std::string& path) {
    if (error == EISDIR && path.ends_with('/') && ::access(path.c_str(), F_OK) != 0 &&
        errno == ENOENT) {
        return ENOENT;
    }
    return error;
}

// Opening a named pipe waits for its other end; a signal that asked the runs to stop ends the
// wait as the stop it is.
[[noreturn]] void ThrowOpenError(int error, TFileRole role, const std::string& path) {
    if (error == EINTR) CheckInterruption();
    ThrowSystemError(error, role, path);
}

TFileHandle Duplicate(int descriptor, TFileRole role) {
    TFileHandle copy(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0), role);
    if (!copy.IsOpen()) ThrowSystemError(errno, role);
    return copy;
}

// Refuses a source that is a folder and locks it, whether opened by name or adopted.
void PrepareSource(const TFileHandle& source, std::string_view path) {
    const TFileIdentity identity = IdentityOf(source.Descriptor(), frSource);
    // A folder opens for reading on Linux; as a source record it is refused like a locked file.
    if (identity.IsFolder) ThrowSystemError(EISDIR, frSource, path);
    LockWholeFile(source, identity, F_RDLCK);
}

// The net below the identity rules: a regular target that looks like the regular source
// (LookAlike) is taken for it. The target, opened for writing only, is read through a new open
// file of its own, reached through the descriptor rather than a name that may have changed since.
// A target that cannot be read so counts as the source.
bool LooksLikeSource(const TFileHandle& target, const TFileIdentity& targetIdentity,
                     const TFileHandle& source, const TFileIdentity& sourceIdentity) {
    if (!targetIdentity.IsRegular || !sourceIdentity.IsRegular ||
        !HaveSameSizeAndTime(targetIdentity, sourceIdentity)) {
        return false;
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", target.Descriptor());
    const TFileHandle reader(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    return !reader.IsOpen() ||
           LookAlike(reader.Descriptor(), targetIdentity, source.Descriptor(), sourceIdentity);
}

// A regular run file opened for reading, to compare its first bytes: by its name, or the file of
// its descriptor, reopened, since a target's descriptor may be open for writing only.
TFileHandle OpenForComparing(const TRunFile& file) {
    if (const auto* open = std::get_if<TOpenDescriptor>(&file)) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", open->Descriptor);
        return TFileHandle(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    }
    return TFileHandle(
        ::open(std::get<TNamedFile>(file).Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

// Refuses a target that is the open source by any rule.
void RefuseSource(const TFileHandle& target, const TFileIdentity& targetIdentity,
                  const TFileHandle& source, const TFileIdentity& sourceIdentity) {
    if (IsSameFile(targetIdentity, sourceIdentity) ||
        LooksLikeSource(target, targetIdentity, source, sourceIdentity)) {
        throw EInOutError(kSharingViolation, frTarget, EBUSY);
    }
}

// Refuses a target that is the open source and locks it; returns whether it has bytes that
// emptying it would drop. An empty file is left as it is: emptying it changes nothing but what
// ext4 remembers of a file emptied by truncation, which it then starts writing back on close, on
// the run's thread.
bool PrepareTarget(const TFileHandle& target, const TFileHandle& source,
                   const TFileIdentity& sourceIdentity) {
    const TFileIdentity targetIdentity = IdentityOf(target.Descriptor(), frTarget);
    RefuseSource(target, targetIdentity, source, sourceIdentity);
    LockWholeFile(target, targetIdentity, F_WRLCK);
    return targetIdentity.IsRegular && targetIdentity.Size > 0;
}

// Releases a lock this run took; nothing happens where it took none.
void ReleaseLock(const TFileHandle& file) noexcept {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(file.Descriptor(), F_OFD_SETLK, &lock);
}

TFileHandle OpenNamedSource(const std::string& path) {
    TFileHandle source(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY), frSource);
    if (!source.IsOpen()) ThrowOpenError(errno, frSource, path);
    PrepareSource(source, path);
    ::posix_fadvise(source.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return source;
}

// The name is looked at before the target is opened, so that a source that cannot be written is
// refused as the source, not as a file without access; the opened file once more, since the name
// may have changed in between, and since opening a name on an overlay for writing can copy a file
// of its lower folder up, which then is a file of its own. The target is opened without
// truncation for that, and emptied (or left to be written over) only when it is known to be
// neither the source nor in use.
TFileHandle CreateNamedTarget(const TNamedFile& file, const TFileHandle& source,
                              const TFileIdentity& sourceIdentity) {
    const std::string& path = file.Path;
    if (const auto named = IdentityOfName(path)) {
        const bool sameByName = named->OnOverlay ? IsSameInode(*named, sourceIdentity)
                                                 : IsSameFile(*named, sourceIdentity);
        if (sameByName) throw EInOutError(kSharingViolation, frTarget, EBUSY);
    }
    TFileHandle target(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666),
                       frTarget);
    if (!target.IsOpen()) ThrowOpenError(TargetOpenError(errno, path), frTarget, path);
    if (PrepareTarget(target, source, sourceIdentity) && file.Start == tsEmptied &&
        ::ftruncate(target.Descriptor(), 0) != 0) {
        ThrowSystemError(errno, frTarget, path);
    }
    return target;
}

// Cuts a target written over to the bytes written to it: its older bytes past them go. An
// adopted descriptor is written where it stands, and what lies beyond is its owner's. Throws
// EInOutError.
void CutOlderBytes(const TFileHandle& file, const TRunFile& target) {
    const auto* named = std::get_if<TNamedFile>(&target);
    if (named == nullptr || named->Start != tsWrittenOver) return;
    struct stat info {};
    if (::fstat(file.Descriptor(), &info) != 0) ThrowSystemError(errno, frTarget);
    if (!S_ISREG(info.st_mode)) return;
    const off_t written = ::lseek(file.Descriptor(), 0, SEEK_CUR);
    if (written < 0) ThrowSystemError(errno, frTarget);
    if (info.st_size > written && ::ftruncate(file.Descriptor(), written) != 0) {
        ThrowSystemError(errno, frTarget);
    }
}

}  // namespace

TFileHandle OpenSource(const TRunFile& source) {
    if (std::holds_alternative<TStreamSource>(source)) return {};
    if (const auto* open = std::get_if<TOpenDescriptor>(&source)) {
        TFileHandle adopted = Duplicate(open->Descriptor, frSource);
        PrepareSource(adopted, {});
        return adopted;
    }
    return OpenNamedSource(std::get<TNamedFile>(source).Path);
}

TFileHandle OpenTarget(const TRunFile& target, const TFileHandle& source) {
    // Taken now, not when the source was opened: size and change time must be today's. A source
    // that is no file (a stream) is no file that the target could be.
    const TFileIdentity sourceIdentity =
        source.IsOpen() ? IdentityOf(source.Descriptor(), frSource) : TFileIdentity{};
    if (const auto* open = std::get_if<TOpenDescriptor>(&target)) {
        TFileHandle adopted = Duplicate(open->Descriptor, frTarget);
        PrepareTarget(adopted, source, sourceIdentity);
        return adopted;
    }
    return CreateNamedTarget(std::get<TNamedFile>(target), source, sourceIdentity);
}

void CheckOpenTarget(const TFileHandle& target, const TFileHandle& source) {
    if (!source.IsOpen()) return;
    RefuseSource(target, IdentityOf(target.Descriptor(), frTarget), source,
                 IdentityOf(source.Descriptor(), frSource));
}

bool TakeBackWritten(const TFileHandle& target, std::uint64_t count) {
    if (!IdentityOf(target.Descriptor(), frTarget).IsRegular) return false;
    const off_t end = ::lseek(target.Descriptor(), 0, SEEK_CUR);
    if (end < 0) ThrowSystemError(errno, frTarget);
    const off_t start = end - static_cast<off_t>(count);
    if (::ftruncate(target.Descriptor(), start) != 0 ||
        ::lseek(target.Descriptor(), start, SEEK_SET) < 0) {
        ThrowSystemError(errno, frTarget);
    }
    return true;
}

void CloseRunFile(TFileHandle& file) {
    if (!file.IsOpen()) return;
    ReleaseLock(file);
    file.Close();
}

void DropRunFile(TFileHandle& file) noexcept {
    if (file.IsOpen()) ReleaseLock(file);
    file = TFileHandle();
}

void CloseRunTarget(TFileHandle& file, const TRunFile& target) {
    if (!file.IsOpen()) return;
    try {
        CutOlderBytes(file, target);
    } catch (const EInOutError&) {
        RemoveRunTarget(file, target);
        throw;
    }
    CloseRunFile(file);
}

void DropRunTarget(TFileHandle& file, const TRunFile& target) noexcept {
    if (!file.IsOpen()) return;
    try {
        CutOlderBytes(file, target);
    } catch (const EInOutError&) {
        RemoveRunTarget(file, target);
        return;
    }
    DropRunFile(file);
}

void RemoveRunTarget(TFileHandle& file, const TRunFile& target) noexcept {
    const auto* named = std::get_if<TNamedFile>(&target);
    if (named != nullptr && file.IsOpen()) {
        try {
            const TFileIdentity opened = IdentityOf(file.Descriptor(), frTarget);
            const std::optional<TFileIdentity> now = IdentityOfName(named->Path);
            // Only the file this run opened: the name may lead elsewhere by now.
            if (opened.IsRegular && now && IsSameInode(opened, *now)) {
                ::unlink(named->Path.c_str());
            }
        } catch (const EInOutError&) {
        }
    }
    DropRunFile(file);
}

std::optional<TFileIdentity> IdentityOfRunFile(const TRunFile& file) {
    if (std::holds_alternative<TStreamSource>(file)) return std::nullopt;
    if (const auto* open = std::get_if<TOpenDescriptor>(&file)) {
        try {
            return IdentityOf(open->Descriptor, frUnknown);
        } catch (const EInOutError&) {
            return std::nullopt;
        }
    }
    return IdentityOfName(std::get<TNamedFile>(file).Path);
}

TSameness SamenessOf(const TRunFile& first, const TFileIdentity& firstIdentity,
                     const TRunFile& second, const TFileIdentity& secondIdentity) {
    if (!firstIdentity.IsRegular || !secondIdentity.IsRegular) return snDistinct;
    // As a named target is compared with its source: opening a name on an overlay for writing
    // may copy its file up, so the inode alone decides there.
    if (firstIdentity.OnOverlay || secondIdentity.OnOverlay
            ? IsSameInode(firstIdentity, secondIdentity)
            : IsSameFile(firstIdentity, secondIdentity)) {
        return snSameFile;
    }
    // The net below those rules, as before a target is emptied.
    if (!HaveSameSizeAndTime(firstIdentity, secondIdentity)) return snDistinct;
    const TFileHandle reader = OpenForComparing(first);
    const TFileHandle otherReader = OpenForComparing(second);
    return !reader.IsOpen() || !otherReader.IsOpen() ||
                   LookAlike(reader.Descriptor(), firstIdentity, otherReader.Descriptor(),
                             secondIdentity)
               ? snLookAlike
               : snDistinct;
}

bool IsSameRegularFile(const TRunFile& first, const TRunFile& second) {
    const std::optional<TFileIdentity> one = IdentityOfRunFile(first);
    const std::optional<TFileIdentity> other = IdentityOfRunFile(second);
    return one && other && SamenessOf(first, *one, second, *other) != snDistinct;
}
