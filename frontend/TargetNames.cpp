// Target names derived from source names.
#include "TargetNames.h"

#include <filesystem>

std::string DeriveTargetName(std::string_view sourceName) {
    std::filesystem::path target(sourceName);
    target.replace_extension(kChainExtension);
    return target.string();
}

bool HasChainExtension(std::string_view name) { return name.ends_with(kChainExtension); }
