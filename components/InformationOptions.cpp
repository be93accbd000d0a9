// --version and --help of the window's program.
#include "InformationOptions.h"

#include <cstdio>
#include <string>

std::optional<int> AnswerInformationOptions(std::span<char* const> arguments,
                                            std::string_view program, std::string_view version) {
    for (const char* argument : arguments.subspan(arguments.empty() ? 0 : 1)) {
        const std::string_view text(argument);
        std::string answer;
        if (text == "--version") {
            answer = std::string(program) + " " + std::string(version) + "\n";
        } else if (text == "--help") {
            answer = "Usage: " + std::string(program) + " [--help | --version]\n" +
                     "Opens the window that writes the residue letters of a GenBank or GenPept\n"
                     "record's sequence section into a protein chain file (.ptn). The window\n"
                     "reads no other argument; ravelind-extract(1) runs the same from a shell.\n";
        } else {
            continue;
        }
        std::fputs(answer.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return std::nullopt;
}
