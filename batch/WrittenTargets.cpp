// The batch's record of the targets written.
#include "WrittenTargets.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "PathNames.h"
#include "io/FileIdentity.h"
#include "io/RunFileAccess.h"

namespace {

// Added hashes are searched one by one until this many wait; then they are sorted in.
constexpr std::size_t kLongestTail = 4096;
constexpr std::size_t kFilterBitsPerFile = 10;
constexpr int kFilterProbes = 5;
constexpr std::size_t kSmallestFilter = 1024;  // files

std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    value ^= value >> 31;
    return value;
}

std::uint64_t HashOfIdentity(const TFileIdentity& identity) {
    return Mix(Mix(static_cast<std::uint64_t>(identity.Device)) ^
               static_cast<std::uint64_t>(identity.Inode));
}

// FNV-1a, for names.
std::uint64_t HashOfText(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return Mix(hash);
}

char OtherCase(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}

// Whether the folder of `path`, a file just opened, ignores case: the name with every letter in
// the other case reaches that file too (by its inode, or, where the folder numbers names apart,
// by the net of size, time and first bytes). Nothing when the name has no letter to tell by.
std::optional<bool> IgnoresCase(const std::string& path) {
    const auto [folder, name] = FolderAndName(path);
    std::string other = name;
    std::transform(other.begin(), other.end(), other.begin(), OtherCase);
    if (other == name) return std::nullopt;
    const std::string otherPath = folder + "/" + other;
    const std::optional<TFileIdentity> mine = IdentityOfName(path);
    const std::optional<TFileIdentity> theirs = IdentityOfName(otherPath);
    if (!mine || !theirs) return false;
    if (IsSameInode(*mine, *theirs)) return true;
    return IsSameRegularFile(TNamedFile{path}, TNamedFile{otherPath});
}

// The hash of the regular file `file` reaches now, or nothing.
std::optional<std::uint64_t> KeyOf(const TRunFile& file) {
    const std::optional<TFileIdentity> identity = IdentityOfRunFile(file);
    if (!identity || !identity->IsRegular) return std::nullopt;
    // Not the size or change time: writing changes them.
    return HashOfIdentity(*identity);
}

}  // namespace

std::optional<std::size_t> TWrittenTargets::WriterOf(const TRunFile& target) const {
    const std::optional<std::uint64_t> key = KeyOf(target);
    if (!key) return std::nullopt;
    if (const std::optional<std::size_t> writer = Find(*key)) return writer;
    const std::optional<std::uint64_t> nameKey = NameKeyOf(target);
    return nameKey ? Find(*nameKey) : std::nullopt;
}

void TWrittenTargets::Add(const TRunFile& target, std::size_t source) {
    const std::optional<std::uint64_t> key = KeyOf(target);
    if (!key) return;
    AddKey(*key, source);
    LearnCaseOfFolder(target);
    if (const std::optional<std::uint64_t> nameKey = NameKeyOf(target)) AddKey(*nameKey, source);
}

std::optional<std::uint64_t> TWrittenTargets::FolderKeyOf(const std::string& folder) const {
    if (folder != lastFolder_ || !lastFolderKey_) {
        const std::optional<TFileIdentity> identity = IdentityOfName(folder);
        lastFolder_ = folder;
        lastFolderKey_ = identity ? std::optional(HashOfIdentity(*identity)) : std::nullopt;
    }
    return lastFolderKey_;
}

void TWrittenTargets::LearnCaseOfFolder(const TRunFile& target) {
    const auto* named = std::get_if<TNamedFile>(&target);
    if (named == nullptr) return;
    const std::optional<std::uint64_t> folderKey = FolderKeyOf(FolderAndName(named->Path).first);
    if (!folderKey) return;
    const bool asked = std::any_of(foldersAsked_.begin(), foldersAsked_.end(),
                                   [&](const auto& folder) { return folder.first == *folderKey; });
    if (asked) return;
    if (const std::optional<bool> ignores = IgnoresCase(named->Path)) {
        foldersAsked_.emplace_back(*folderKey, *ignores);
    }
}

std::optional<std::uint64_t> TWrittenTargets::NameKeyOf(const TRunFile& target) const {
    const auto* named = std::get_if<TNamedFile>(&target);
    if (named == nullptr || foldersAsked_.empty()) return std::nullopt;
    const auto [folder, name] = FolderAndName(named->Path);
    const std::optional<std::uint64_t> folderKey = FolderKeyOf(folder);
    if (!folderKey) return std::nullopt;
    const bool ignoresCase =
        std::any_of(foldersAsked_.begin(), foldersAsked_.end(),
                    [&](const auto& asked) { return asked.first == *folderKey && asked.second; });
    if (!ignoresCase) return std::nullopt;
    return Mix(*folderKey ^ HashOfText(Folded(name)));
}

void TWrittenTargets::AddKey(std::uint64_t key, std::size_t source) {
    if (Find(key) == source) return;
    if (blocks_.empty() || blocks_.back().Source != source) {
        SortTail();
        blocks_.push_back({source, keys_.size()});
        sortedEnd_ = keys_.size();
    }
    keys_.push_back(key);
    AddToFilter(key);
    if (keys_.size() - sortedEnd_ >= kLongestTail) SortTail();
}

std::optional<std::size_t> TWrittenTargets::Find(std::uint64_t key) const {
    if (blocks_.empty() || !MayHold(key)) return std::nullopt;
    const auto begin = keys_.begin();
    if (std::find(begin + static_cast<std::ptrdiff_t>(sortedEnd_), keys_.end(), key) !=
        keys_.end()) {
        return blocks_.back().Source;
    }
    std::size_t end = sortedEnd_;
    // The newest first: a source's own files are the ones asked for most.
    for (std::size_t index = blocks_.size(); index-- > 0;) {
        const TBlock& block = blocks_[index];
        if (std::binary_search(begin + static_cast<std::ptrdiff_t>(block.Begin),
                               begin + static_cast<std::ptrdiff_t>(end), key)) {
            return block.Source;
        }
        end = block.Begin;
    }
    return std::nullopt;
}

void TWrittenTargets::SortTail() {
    if (blocks_.empty() || sortedEnd_ == keys_.size()) return;
    // The tail, sorted apart, then merged into the block from the back, where the tail was.
    std::vector<std::uint64_t> tail(keys_.begin() + static_cast<std::ptrdiff_t>(sortedEnd_),
                                    keys_.end());
    std::sort(tail.begin(), tail.end());
    const std::size_t blockBegin = blocks_.back().Begin;
    std::size_t sorted = sortedEnd_;  // the sorted keys not yet moved end here
    std::size_t place = keys_.size();
    for (std::size_t waiting = tail.size(); waiting > 0;) {
        --place;
        if (sorted > blockBegin && keys_[sorted - 1] > tail[waiting - 1]) {
            keys_[place] = keys_[--sorted];
        } else {
            keys_[place] = tail[--waiting];
        }
    }
    sortedEnd_ = keys_.size();
}

void TWrittenTargets::AddToFilter(std::uint64_t key) {
    if (keys_.size() <= filterCapacity_) {
        SetFilterBits(key);
        return;
    }
    // Made anew for twice the files, from the hashes themselves; the old one goes first.
    filterCapacity_ = std::max(kSmallestFilter, filterCapacity_ * 2);
    filter_ = {};
    filter_.assign(filterCapacity_ * kFilterBitsPerFile / 64, 0);
    for (const std::uint64_t kept : keys_) SetFilterBits(kept);
}

void TWrittenTargets::SetFilterBits(std::uint64_t key) {
    const std::uint64_t bits = filter_.size() * 64;
    const std::uint64_t step = (key >> 32) | 1;
    for (int probe = 0; probe < kFilterProbes; ++probe) {
        const std::uint64_t bit = (key + static_cast<std::uint64_t>(probe) * step) % bits;
        filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

bool TWrittenTargets::MayHold(std::uint64_t key) const {
    const std::uint64_t bits = filter_.size() * 64;
    const std::uint64_t step = (key >> 32) | 1;
    for (int probe = 0; probe < kFilterProbes; ++probe) {
        const std::uint64_t bit = (key + static_cast<std::uint64_t>(probe) * step) % bits;
        if ((filter_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
    }
    return true;
}
