// The option list of --help in the form of the GNU tools.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

// Writes each option as coreutils does ("-m, --method METHOD", a long option alone indented as
// if it had a short one), and what an option needs of others in its description, not beside its
// name.
class THelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};
