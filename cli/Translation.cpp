// Setting up gettext, and filling in translated patterns.
#include "Translation.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The installed catalogs' folder, found from where the program is, so that it holds wherever
// the program was installed (a package installs under another prefix than the build's
// configuration names); the configured folder where the program cannot be found.
std::string InstalledLocaleFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return RAVELIND_LOCALEDIR;
    return (program.parent_path() / RAVELIND_LOCALEDIR_FROM_PROGRAM).lexically_normal().string();
}

}  // namespace

void InitializeLanguage() {
    std::setlocale(LC_ALL, "");
    const char* folder = std::getenv("RAVELIND_TEXTDOMAINDIR");
    const std::string installed =
        folder != nullptr && *folder != '\0' ? std::string() : InstalledLocaleFolder();
    ::bindtextdomain(kTextDomain, installed.empty() ? folder : installed.c_str());
    ::textdomain(kTextDomain);
}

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
