// Opening the two files of a run: the source for reading, the target for writing, each shared
// with other runs only as far as reading goes.
#pragma once

#include <string>

#include "FileHandle.h"

// Opens the source for reading and takes a shared lock on it, so that no run can write it while
// it is read. Throws EInOutError: the system's code when it cannot be opened, 5 for a folder, 32
// when another holder has it locked for writing.
TFileHandle OpenSource(const std::string& path);

// Takes an open descriptor as the source, reading it where it stands: a descriptor of its own
// for the same open file, checked and locked as OpenSource checks and locks.
TFileHandle AdoptSource(int descriptor);

// Creates or empties the target, after making sure that it is not the open source by any name
// and taking an exclusive lock on it, so that no run can read or write it while this run writes
// it. Throws EInOutError: 32 when it is the source or another holder has it locked (it is then
// left as it was), else the system's code.
TFileHandle CreateTarget(const std::string& path, const TFileHandle& source);

// Takes an open descriptor as the target, writing it where it stands: checked against the source
// and locked as CreateTarget does, but never emptied.
TFileHandle AdoptTarget(int descriptor, const TFileHandle& source);

// Gives up the lock on a file that was adopted: its open file outlives the run.
void ReleaseLock(const TFileHandle& file) noexcept;
