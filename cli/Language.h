// The command line's language: the user's locale and the catalogs of po/.
#pragma once

// The catalogs' domain, the name of ravelind-extract.mo.
inline constexpr const char* kTextDomain = "ravelind-extract";

// Follows the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and finds the catalogs in the
// installed locale folder beside the program's (share/locale), or in the folder that
// RAVELIND_TEXTDOMAINDIR names (the build tree's, for running the program where it was built).
void InitializeLanguage();
