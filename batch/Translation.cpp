// Filling in translated patterns.
#include "Translation.h"

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    const std::string_view* next = values.begin();
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const std::string_view rest = pattern.substr(at);
        if (rest.starts_with("%s") && next != values.end()) {
            text.append(*next++);
            ++at;
            continue;
        }
        text += pattern[at];
        // "%%" is one "%".
        if (rest.starts_with("%%")) ++at;
    }
    return text;
}
