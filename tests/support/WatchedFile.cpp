// The file whose system calls a test singles out.
#include "WatchedFile.h"

#include <sys/stat.h>

bool TWatchedFile::Watch(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    Device = info.st_dev;
    Inode = info.st_ino;
    return true;
}

bool TWatchedFile::Holds(int descriptor) const {
    if (Inode == 0) return false;
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && info.st_dev == Device && info.st_ino == Inode;
}
