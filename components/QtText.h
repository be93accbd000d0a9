// Texts between the window's byte strings (UTF-8) and Qt's strings.
#pragma once

#include <string_view>

#include <QString>

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
