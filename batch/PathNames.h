// A target's path taken apart as the batch compares targets: its folder and name, and a name
// with its ASCII letters in lower case, as a folder that ignores case meets it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

inline char FoldedCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = FoldedCase(c);
    return folded;
}

// The folder ("." for a bare name) and the file name of `path`.
inline std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}
