// CLI11's parse errors in the user's language.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

// The message for `error`, which `parser` threw on `arguments` (as typed, in their order). The
// error is told by its type, and the options and values it concerns are read off the parser:
// CLI11's English text is never taken apart. Arguments the parser did not know are named first,
// as getopt names an unknown option before it looks at anything else.
std::string ParserErrorMessage(const CLI::App& parser, const CLI::ParseError& error,
                               const std::vector<std::string>& arguments);
