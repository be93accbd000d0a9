// The files that the sources of one batch have begun to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/RunFile.h"

// Known by the file they reach, not by their names, so that a later source whose target is
// the same file under another name (out/P01.ptn and ./out/P01.ptn, a link) cannot replace what
// an earlier one wrote. Only regular files count: a device or a pipe holds nothing to replace.
// A folder that ignores case may also give one file other inode numbers under names in other
// case (exfat-fuse does): in such a folder, told by asking it once, the file is known by its
// name in one case as well.
//
// A run of all records into a folder writes millions of files, so each is kept in eight bytes:
// a 64-bit hash of its device and inode (two files whose hashes meet, about once in 10^13 for a
// million files, are taken for one). Each source's hashes lie side by side, sorted; a filter of
// ten bits a file answers most questions about a file not written without a search.
class TWrittenTargets {
  public:
    // The number of the source that wrote the file `target` reaches now, or nothing.
    std::optional<std::size_t> WriterOf(const TRunFile& target) const;

    // Records that the source number `source` has opened `target` for its chains. Sources add
    // their files in turn: once a later one has added, an earlier one adds no more.
    void Add(const TRunFile& target, std::size_t source);

  private:
    // The hashes of one source: from Begin to the next block's Begin.
    struct TBlock {
        std::size_t Source;
        std::size_t Begin;
    };

    std::optional<std::size_t> Find(std::uint64_t key) const;
    // Adds `key` for the source number `source`.
    void AddKey(std::uint64_t key, std::size_t source);
    // The hash of a named target's folder, or nothing when it cannot be looked at.
    std::optional<std::uint64_t> FolderKeyOf(const std::string& folder) const;
    // Asks the folder of `target`, a file just opened, whether it ignores case, unless that is
    // known already or its name cannot tell.
    void LearnCaseOfFolder(const TRunFile& target);
    // The key of a named target's name in one case when its folder is known to ignore case.
    std::optional<std::uint64_t> NameKeyOf(const TRunFile& target) const;
    // Sorts the hashes added since the last sort into the running source's block.
    void SortTail();
    // Adds to the filter, making it anew for twice the files when it is full.
    void AddToFilter(std::uint64_t key);
    void SetFilterBits(std::uint64_t key);
    bool MayHold(std::uint64_t key) const;

    std::deque<std::uint64_t> keys_;  // grows by pieces, never copied whole
    std::vector<TBlock> blocks_;
    std::size_t sortedEnd_ = 0;  // the running block is sorted up to here
    std::vector<std::uint64_t> filter_;
    std::size_t filterCapacity_ = 0;  // the files the filter is made for
    // The folders of named targets asked whether they ignore case, by the hash of their identity.
    std::vector<std::pair<std::uint64_t, bool>> foldersAsked_;
    // The last folder looked at: the files of one folder come one after the other.
    mutable std::string lastFolder_;
    mutable std::optional<std::uint64_t> lastFolderKey_;
};
