// Target names derived from source names.
#include "TargetNames.h"

std::string DeriveTargetName(std::string_view sourceName) {
    const std::size_t slash = sourceName.rfind('/');
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = sourceName.rfind('.');
    std::string target(sourceName);
    if (dot != std::string_view::npos && dot > fileStart) {
        target.resize(dot + 1);
        target += "ptn";
    } else {
        target += ".ptn";
    }
    return target;
}

bool HasChainExtension(std::string_view name) { return name.ends_with(".ptn"); }
