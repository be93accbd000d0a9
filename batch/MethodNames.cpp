// The methods by name.
#include "MethodNames.h"

#include <utility>

namespace {

constexpr std::pair<std::string_view, TExtractionMethod> kMethods[] = {
    {kMethodNames[0], emAuto},
    {kMethodNames[1], emNcbiOptimized},
    {kMethodNames[2], emIntelligent},
};

}  // namespace

std::optional<TExtractionMethod> MethodNamed(std::string_view name) {
    for (const auto& [named, method] : kMethods) {
        if (named == name) return method;
    }
    return std::nullopt;
}

std::string MethodNameOf(TExtractionMethod method) {
    for (const auto& [name, named] : kMethods) {
        if (named == method) return std::string(name);
    }
    return {};
}
