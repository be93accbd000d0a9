// The names by which the front ends take the methods.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "methods/ExtractionMethods.h"

// "auto", "column" and "filter", in that order.
inline constexpr std::string_view kMethodNames[] = {"auto", "column", "filter"};

// The method of that name, or nothing.
std::optional<TExtractionMethod> MethodNamed(std::string_view name);

// The name of `method`.
std::string MethodNameOf(TExtractionMethod method);
