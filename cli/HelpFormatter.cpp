// The option list of --help.
#include "HelpFormatter.h"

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
    return description;
}
