// The core's errors in the command line's words, in the user's language.
#pragma once

#include <exception>
#include <string>

// The message of `error` through the catalog: the core's errors (and a memory shortage) by
// their type and fields, whatever text the core gives them for the window; any other error,
// which carries a text of the command line's own already translated, by that text.
std::string ErrorMessage(const std::exception& error);
