// CLI11's parse errors by their types.
#include "ParserErrors.h"

#include "Translation.h"

#include <CLI/CLI.hpp>

namespace {

// The arguments that the parser took for no option of its own, in the order typed.
std::string UnexpectedArguments(const std::vector<std::string>& unexpected) {
    std::string named;
    for (const std::string& argument : unexpected) {
        named += (named.empty() ? "" : " ") + argument;
    }
    const auto count = static_cast<unsigned long>(unexpected.size());
    return Format(::ngettext("The following argument was not expected: %s",
                             "The following arguments were not expected: %s", count),
                  {named});
}

// The first rule between two options that the given ones break, in the order CLI11 checks
// them: each option given, in the order the parser lists them, first what it needs, then what
// it excludes.
std::string BrokenRule(const CLI::App& parser) {
    for (const CLI::Option* option : parser.get_options()) {
        if (option->count() == 0) continue;
        for (const CLI::Option* needed : option->get_needs()) {
            if (needed->count() == 0) {
                return Format(_("%s requires %s"), {option->get_name(), needed->get_name()});
            }
        }
        for (const CLI::Option* excluded : option->get_excludes()) {
            if (excluded->count() != 0) {
                return Format(_("%s excludes %s"), {option->get_name(), excluded->get_name()});
            }
        }
    }
    return {};
}

// An option short of its value: the parser ran out of arguments, so it is the last one typed,
// either "--name" or the last letter of a cluster of short options.
std::string MissingValue(const CLI::App& parser, const std::vector<std::string>& arguments) {
    if (arguments.empty()) return {};
    const std::string& last = arguments.back();
    const std::string name = last.starts_with("--") ? last : std::string{'-', last.back()};
    const CLI::Option* option = parser.get_option_no_throw(name);
    return Format(_("%s: a value is missing"), {option != nullptr ? option->get_name() : name});
}

// A flag given a value that says neither yes nor no: the first flag of the parser's list whose
// values do not convert, as CLI11 converts them in that order.
std::string FlagValue(const CLI::App& parser) {
    for (const CLI::Option* option : parser.get_options()) {
        if (option->count() == 0 || option->get_items_expected_max() != 0) continue;
        try {
            static_cast<void>(option->as<bool>());
        } catch (const CLI::ConversionError&) {
            return Format(_("%s: '%s' is not a value this option takes"),
                          {option->get_name(), CLI::detail::join(option->results())});
        }
    }
    return {};
}

}  // namespace

std::string ParserErrorMessage(const CLI::App& parser, const CLI::ParseError& error,
                               const std::vector<std::string>& arguments) {
    // Whatever CLI11 threw first, an argument it did not know is the first thing wrong.
    if (const std::vector<std::string> unexpected = parser.remaining(); !unexpected.empty()) {
        return UnexpectedArguments(unexpected);
    }
    std::string message;
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // SOURCE is the one argument the parser requires.
        message = _("no SOURCE given");
    } else if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr ||
               dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        message = BrokenRule(parser);
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        message = MissingValue(parser, arguments);
    } else if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        message = FlagValue(parser);
    }
    // A validator's message is the option's name and a text of ours, already translated; any
    // other error is one no option of this parser can raise, and keeps CLI11's words.
    return message.empty() ? error.what() : message;
}
