// When two identities name one file: by device and inode, and across an overlay mount by inode,
// size and change time.
#include <gtest/gtest.h>

#include "io/FileIdentity.h"

namespace {

TFileIdentity Identity(dev_t device, ino_t inode, bool onOverlay = false) {
    TFileIdentity identity;
    identity.Device = device;
    identity.Inode = inode;
    identity.Size = 4096;
    identity.ChangeSeconds = 1800000000;
    identity.ChangeNanoseconds = 123456789;
    identity.OnOverlay = onOverlay;
    return identity;
}

TEST(FileIdentity, SameFileRule) {
    const TFileIdentity plain = Identity(1, 7);
    const TFileIdentity overlay = Identity(2, 7, true);
    TFileIdentity resized = overlay;
    resized.Size += 1;
    TFileIdentity changedLater = overlay;
    changedLater.ChangeNanoseconds += 1;
    TFileIdentity changedSecondLater = overlay;
    changedSecondLater.ChangeSeconds += 1;
    const struct {
        const char* Name;
        TFileIdentity First;
        TFileIdentity Second;
        bool Same;
    } cases[] = {
        {"one device, one inode", plain, Identity(1, 7), true},
        {"one device, other inodes", plain, Identity(1, 8), false},
        // Without an overlay the same inode number on two devices is a coincidence.
        {"two devices, no overlay", plain, Identity(2, 7), false},
        {"overlay view of the file", plain, overlay, true},
        {"the same, the other way round", overlay, plain, true},
        {"overlay, other inode", plain, Identity(2, 8, true), false},
        {"overlay, other size", plain, resized, false},
        {"overlay, changed a nanosecond apart", plain, changedLater, false},
        {"overlay, changed a second apart", plain, changedSecondLater, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(IsSameFile(row.First, row.Second), row.Same) << row.Name;
    }
}

}  // namespace
