// When two identities name one file: by device and inode, and across an overlay mount by inode,
// size and change time; and when two open files look like one by size, modification time and
// first bytes.
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "io/FileHandle.h"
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

class LookAlikeTest : public TempFolder {
  protected:
    // Writes a file and sets its modification time to `nanoseconds` past a fixed second.
    std::string WriteAt(const char* name, const std::string& bytes, long nanoseconds) const {
        std::string path = Write(name, bytes);
        const timespec times[2] = {{1800000000, 0}, {1800000000, nanoseconds}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }

    static bool LookAlikeFiles(const std::string& first, const std::string& second) {
        const TFileHandle firstFile(::open(first.c_str(), O_RDONLY | O_CLOEXEC));
        const TFileHandle secondFile(::open(second.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(firstFile.IsOpen() && secondFile.IsOpen());
        return LookAlike(firstFile.Descriptor(), IdentityOf(firstFile.Descriptor(), frSource),
                         secondFile.Descriptor(), IdentityOf(secondFile.Descriptor(), frTarget));
    }
};

TEST_F(LookAlikeTest, SizeTimeAndFirstBytes) {
    std::string large(kComparedStart + 1000, 'a');
    for (std::size_t index = 0; index < large.size(); ++index) {
        large[index] = static_cast<char>('a' + index % 23);
    }
    const std::string small = large.substr(0, 100);
    const auto changed = [](std::string bytes, std::size_t index) {
        bytes[index] = static_cast<char>(bytes[index] ^ 1);
        return bytes;
    };
    constexpr long kTime = 123456789;
    const struct {
        const char* Name;
        std::string Source;
        std::string Other;
        long OtherTime;
        bool Alike;
    } cases[] = {
        {"a true copy", large, large, kTime, true},
        {"one byte longer", large, large + "a", kTime, false},
        {"one byte shorter", large, large.substr(0, large.size() - 1), kTime, false},
        {"modified a nanosecond later", large, large, kTime + 1, false},
        {"the first byte differs", large, changed(large, 0), kTime, false},
        {"the last compared byte differs", large, changed(large, kComparedStart - 1), kTime, false},
        // Past the first piece the files are read in, and past 4 KiB: 64 KiB are compared.
        {"a byte at 5,000 differs", large, changed(large, 5000), kTime, false},
        {"a byte at 65,000 differs", large, changed(large, 65000), kTime, false},
        // Past the compared start a difference goes unseen.
        {"the first byte after them differs", large, changed(large, kComparedStart), kTime, true},
        {"a small file's copy", small, small, kTime, true},
        {"a small file's last byte differs", small, changed(small, small.size() - 1), kTime, false},
        {"two empty files", "", "", kTime, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const std::string source = WriteAt("source", row.Source, kTime);
        const std::string other = WriteAt("other", row.Other, row.OtherTime);
        EXPECT_EQ(LookAlikeFiles(source, other), row.Alike);
        EXPECT_EQ(LookAlikeFiles(other, source), row.Alike);
    }
}
