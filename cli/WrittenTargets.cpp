// The batch's record of the targets written.
#include "WrittenTargets.h"

#include <optional>

#include "RunFiles.h"

namespace {

std::optional<TFileIdentity> RegularFileOf(const TRunFile& file) {
    std::optional<TFileIdentity> identity = IdentityOfRunFile(file);
    if (identity && !identity->IsRegular) identity.reset();
    return identity;
}

}  // namespace

const std::string* TWrittenTargets::WriterOf(const TRunFile& target) const {
    const std::optional<TFileIdentity> file = RegularFileOf(target);
    if (!file) return nullptr;
    for (const TWritten& written : written_) {
        // Not IsSameFile: writing has changed the size and change time it compares across an
        // overlay.
        if (IsSameInode(written.File, *file)) return &written.SourceName;
    }
    return nullptr;
}

void TWrittenTargets::Add(const TRunFile& target, const std::string& sourceName) {
    if (const std::optional<TFileIdentity> file = RegularFileOf(target)) {
        written_.push_back({*file, sourceName});
    }
}
