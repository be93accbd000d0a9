// What tells whether two names or two open files reach the same file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <sys/types.h>

#include "Errors.h"

struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    long long ChangeSeconds = 0;
    long ChangeNanoseconds = 0;
    long long ModificationSeconds = 0;
    long ModificationNanoseconds = 0;
    bool OnOverlay = false;  // seen through an overlay mount
    bool IsRegular = false;
    bool IsFolder = false;
};

// The identity of the file open on `descriptor`. Throws EInOutError for the file in `role` when
// the system cannot tell it.
TFileIdentity IdentityOf(int descriptor, TFileRole role);

// The identity of the file a name reaches now, or nothing when there is none (or it cannot be
// looked at, which opening it will then report).
std::optional<TFileIdentity> IdentityOfName(const std::string& path);

// Whether two identities are one inode of one device: the same file, whatever has been written
// to it since either was taken.
bool IsSameInode(const TFileIdentity& first, const TFileIdentity& second);

// Whether two identities name one file. On one device the inode decides. An overlay mount shows
// a file of its upper or lower folder under a device of its own with the inode of the real
// file, so when one of the two lies on an overlay and the devices differ, the same inode with
// the same size and the same change time to the nanosecond names the same file.
bool IsSameFile(const TFileIdentity& first, const TFileIdentity& second);

// Whether two identities show the same size and the same modification time to the nanosecond.
bool HaveSameSizeAndTime(const TFileIdentity& first, const TFileIdentity& second);

// How many of their first bytes LookAlike compares.
inline constexpr std::size_t kComparedStart = std::size_t{64} << 10;

// Whether two open regular files look like one file whatever the file system shows of them: the
// same size, the same modification time (to the nanosecond where the file system keeps it) and
// the same first bytes (up to kComparedStart, all of a smaller file). File systems that give one
// file two identities (FUSE views, an overlay's layers on file systems of their own, names that
// differ only in case) cannot hide that; a true copy with the same time stamps looks alike too.
// Both descriptors must be open for reading; they are read with pread, so neither moves. Bytes
// that cannot be read count as alike: nothing is to be emptied on a doubt.
bool LookAlike(int first, const TFileIdentity& firstIdentity, int second,
               const TFileIdentity& secondIdentity);
