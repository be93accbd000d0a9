// Setting up gettext.
#include "Language.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <libintl.h>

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
