// How a fuzz target reports a broken expectation: it prints what differs and aborts, which
// libFuzzer records as a crash together with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

// Shows bytes with everything outside printable ASCII escaped, cut after a few hundred.
inline std::string Printable(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes.substr(0, 300)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '\\') {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (bytes.size() > 300) shown += "... (" + std::to_string(bytes.size()) + " bytes)";
    return shown;
}

inline void Expect(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "expectation failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void ExpectEqual(std::string_view actual, std::string_view expected, std::string_view what) {
    if (actual == expected) return;
    std::fprintf(stderr, "%.*s differs\n  actual:   %s\n  expected: %s\n",
                 static_cast<int>(what.size()), what.data(), Printable(actual).c_str(),
                 Printable(expected).c_str());
    std::abort();
}

// Whether `bytes` holds any of the bytes in `set`.
inline bool HoldsAnyOf(std::string_view bytes, std::string_view set) {
    return bytes.find_first_of(set) != std::string_view::npos;
}

}  // namespace fuzzcheck
