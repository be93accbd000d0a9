// The design of the main window: every control's place, size, caption and tab order.
#pragma once

#include <string_view>

#include "Controls.h"

// The initial texts of the two file fields, which also mean "no file given".
inline constexpr std::string_view kSourcePlaceholder = "<Quelldatei>";
inline constexpr std::string_view kTargetPlaceholder = "<Zieldatei>";

extern const TFormDesign Form1Design;
