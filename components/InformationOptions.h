// The two arguments the window's program answers without opening a window.
#pragma once

#include <optional>
#include <span>
#include <string_view>

// Prints "PROGRAM VERSION" for --version, or a short usage for --help, to standard output and
// returns the exit status 0; the first of the two among `arguments` (after the program's name)
// counts. Returns nothing when neither is there: the window reads no other argument, and Qt's
// own options are Qt's.
std::optional<int> AnswerInformationOptions(std::span<char* const> arguments,
                                            std::string_view program, std::string_view version);
