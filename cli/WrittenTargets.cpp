// The batch's record of the targets written.
#include "WrittenTargets.h"

#include <optional>

#include "SourceJob.h"

namespace {

std::optional<TFileIdentity> RegularFileOf(const TRunFile& file) {
    std::optional<TFileIdentity> identity = IdentityOfFile(file);
    if (identity && !identity->IsRegular) identity.reset();
    return identity;
}

bool IsSameFileNow(const TFileIdentity& written, const TFileIdentity& now) {
    // Writing changes size and change time, which IsSameFile compares across an overlay.
    return written.Device == now.Device && written.Inode == now.Inode;
}

}  // namespace

const std::string* TWrittenTargets::WriterOf(const TRunFile& target) const {
    const std::optional<TFileIdentity> file = RegularFileOf(target);
    if (!file) return nullptr;
    for (const TWritten& written : written_) {
        if (IsSameFileNow(written.File, *file)) return &written.SourceName;
    }
    return nullptr;
}

void TWrittenTargets::Add(const TRunFile& target, const std::string& sourceName) {
    if (const std::optional<TFileIdentity> file = RegularFileOf(target)) {
        written_.push_back({*file, sourceName});
    }
}
