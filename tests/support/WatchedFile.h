// What the tests that wrap system calls share: the file whose calls they single out, and the
// real function behind a wrapper.
#pragma once

#include <atomic>
#include <string>

#include <dlfcn.h>
#include <sys/types.h>

// A file known by its device and inode, so that every descriptor open on it is, whatever name
// opened it. Atomic, since a run's stages call the wrappers on threads of their own.
struct TWatchedFile {
    std::atomic<dev_t> Device = 0;
    std::atomic<ino_t> Inode = 0;

    // Watches the file that `path` names now; false, leaving the one watched before, when there
    // is none.
    bool Watch(const std::string& path);
    void Forget() { Inode = 0; }
    // Whether `descriptor` is open on the file; never while none is watched.
    bool Holds(int descriptor) const;
};

// The function `name` that a wrapper of the test's own stands in front of, as F.
template <typename F>
F NextFunction(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
