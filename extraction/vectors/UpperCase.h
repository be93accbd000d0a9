// The letters a to z raised to upper case, as a FASTA entry writes a chain's letters.
#pragma once

#include <cstddef>
#include <string_view>

// Writes `letters` to `into` with a to z in upper case and every other byte as it is; `into` may
// be `letters.data()` itself. Without a branch and inline, so that the compiler makes it a vector
// loop where it is called: the bytes are taken once, while they are in the cache from the step
// that wrote them.
inline void RaiseLetters(std::string_view letters, char* into) noexcept {
    const auto* from = reinterpret_cast<const unsigned char*>(letters.data());
    auto* to = reinterpret_cast<unsigned char*>(into);
    for (std::size_t at = 0; at < letters.size(); ++at) {
        const unsigned char letter = from[at];
        const bool lower = static_cast<unsigned char>(letter - 'a') < 26;
        to[at] = static_cast<unsigned char>(letter - (lower ? 32 : 0));
    }
}
