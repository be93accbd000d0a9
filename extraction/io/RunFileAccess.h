// Opening and closing the two files of a run: the source for reading, the target for writing,
// each shared with other runs only as far as reading goes.
#pragma once

#include <cstdint>
#include <optional>

#include "Errors.h"
#include "io/FileHandle.h"
#include "io/FileIdentity.h"
#include "io/RunFile.h"

// Opens the source for reading, or takes an open descriptor as it, reading it where it stands
// (through a descriptor of its own for the same open file), and takes a shared lock on it, so
// that no run can write it while it is read. Throws EInOutError marked as the source's: the
// system's code when it cannot be opened, 5 for a folder, 32 when another holder has it locked
// for writing.
TFileHandle OpenSource(const TRunFile& source);

// Creates or empties the target, or opens it to be written over from its start as its name
// asks (tsWrittenOver: CloseRunTarget cuts off what is left of its older bytes), or takes an open
// descriptor as it, writing it where it stands and never emptying or cutting it, after making
// sure that it is not the open source by any name (a
// source that is not open, as a stream's, is no file the target could be), and takes an
// exclusive lock on it, so that no run can read or write it while this run writes it. Below the
// rules of identity, a regular target that looks like the regular source (LookAlike: size,
// modification time and first bytes) is taken for the source too. Throws EInOutError marked as
// the target's: 32 when it is the source or another holder has it locked (it is then left as it
// was), else the system's code.
TFileHandle OpenTarget(const TRunFile& target, const TFileHandle& source);

// Refuses a later source of a target that stays open across sources (a FASTA file) when the
// source is that target by any name or looks like it (as OpenTarget tells): it would read what is
// being written. Throws EInOutError 32 marked as the target's.
void CheckOpenTarget(const TFileHandle& target, const TFileHandle& source);

// Takes the last `count` bytes written to `target` back, when it is a regular file: it is cut
// to where they began, and the next write goes there. Returns false, changing nothing, for a pipe
// or device, which cannot take back what it passed on. Throws EInOutError marked as the target's.
bool TakeBackWritten(const TFileHandle& target, std::uint64_t count);

// Closes a file of a run, giving up its lock first: an adopted descriptor shares its open file
// with its owner, which outlives the run. Throws EInOutError.
void CloseRunFile(TFileHandle& file);

// The same after an error, quietly: the error that ended the run is the one to report.
void DropRunFile(TFileHandle& file) noexcept;

// Closes the target that `file` holds open as OpenTarget opened `target`: a regular file written
// over ends where its writing ends, its older bytes past that point cut off first, so that it
// holds what this run wrote and nothing else. When that cut fails, the file, which would show
// older bytes after the new ones, is removed (as by RemoveRunTarget) and the error thrown.
// Throws EInOutError marked as the target's.
void CloseRunTarget(TFileHandle& file, const TRunFile& target);

// The same after an error, quietly; what was written up to the error stays.
void DropRunTarget(TFileHandle& file, const TRunFile& target) noexcept;

// The same after the run was interrupted, removing the target that `file` holds open when the run
// created or wrote over it: a regular file opened by the name in `target` (which must still reach
// it). An adopted descriptor, a device or a pipe stays as it is.
void RemoveRunTarget(TFileHandle& file, const TRunFile& target) noexcept;

// How two regular files of runs, as callers name them, are one file now by the rules a run
// applies to its source and target: by a rule of identity, or only by the net below them
// (LookAlike: the same size, time stamp and first bytes); distinct also when either is no
// regular file. The identities are the files' as IdentityOfRunFile gives them.
enum TSameness { snDistinct, snSameFile, snLookAlike };
TSameness SamenessOf(const TRunFile& first, const TFileIdentity& firstIdentity,
                     const TRunFile& second, const TFileIdentity& secondIdentity);

// Whether two regular files of runs are one by SamenessOf; false when either is missing.
bool IsSameRegularFile(const TRunFile& first, const TRunFile& second);

// The identity of the file that `file` reaches now: the named file, or the open descriptor's.
// Nothing when there is none or it cannot be looked at; a run reports that when it opens it.
std::optional<TFileIdentity> IdentityOfRunFile(const TRunFile& file);
