// The batch's record of the targets written.
#include "WrittenTargets.h"

#include "io/RunFileAccess.h"

namespace {

std::optional<TFileIdentity> RegularFileOf(const TRunFile& file) {
    std::optional<TFileIdentity> identity = IdentityOfRunFile(file);
    if (identity && !identity->IsRegular) identity.reset();
    return identity;
}

}  // namespace

std::optional<std::size_t> TWrittenTargets::WriterOf(const TRunFile& target) const {
    const std::optional<TFileIdentity> file = RegularFileOf(target);
    if (!file) return std::nullopt;
    for (const TWritten& written : written_) {
        // Not IsSameFile: writing has changed the size and change time it compares across an
        // overlay.
        if (IsSameInode(written.File, *file)) return written.Source;
    }
    return std::nullopt;
}

void TWrittenTargets::Add(const TRunFile& target, std::size_t source) {
    if (const std::optional<TFileIdentity> file = RegularFileOf(target)) {
        written_.push_back({*file, source});
    }
}
