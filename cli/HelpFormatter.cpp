// The option list of --help.
#include "HelpFormatter.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

// The width of the terminal that --help is laid out for, as the GNU tools lay theirs out.
constexpr std::size_t kHelpWidth = 80;

// How many columns `text` takes: its characters, UTF-8's continuation bytes not counted.
std::size_t ColumnsOf(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

// Each line of `text` broken at its spaces into lines of at most `width` columns, in whatever
// language it was translated; a word wider than that stands on a line of its own.
std::string Wrapped(std::string_view text, std::size_t width) {
    std::string wrapped;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        const bool lineHasWords = wrapped.size() > lineStart;
        if (lineHasWords &&
            ColumnsOf(std::string_view(wrapped).substr(lineStart)) + 1 + ColumnsOf(word) > width) {
            wrapped += '\n';
            lineStart = wrapped.size();
        } else if (lineHasWords) {
            wrapped += ' ';
        }
        wrapped += word;
        if (end < text.size() && text[end] == '\n') {
            wrapped += '\n';
            lineStart = wrapped.size();
        }
        at = end + 1;
    }
    return wrapped;
}

}  // namespace

std::string THelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
    if (positional) return option->get_name(true, false);
    std::string names;
    for (const std::string& name : option->get_snames()) {
        names += "-" + name + ", ";
    }
    // The width of "-x, ", so that every long name starts in one column.
    if (names.empty()) names = "    ";
    for (const std::string& name : option->get_lnames()) {
        names += "--" + name + ", ";
    }
    names.resize(names.size() - 2);
    return names;
}

std::string THelpFormatter::make_option_opts(const CLI::Option* option) const {
    const std::string& text = option->get_option_text();
    return text.empty() || option->get_positional() ? std::string() : " " + text;
}

std::string THelpFormatter::make_option_desc(const CLI::Option* option) const {
    std::string description = option->get_description();
    if (!option->get_needs().empty()) {
        description += "\n" + get_label("Needs") + ":";
        for (const CLI::Option* needed : option->get_needs()) {
            description += " " + needed->get_name();
        }
    }
    // CLI11 indents each line to the column where the descriptions start.
    return Wrapped(description, kHelpWidth - get_column_width());
}
