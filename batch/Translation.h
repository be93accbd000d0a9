// The batch's texts in the user's language, through GNU gettext, in the catalogs' domain that the
// command line sets up (Language.h); a program that sets none gets the English texts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <libintl.h>

// Marks an English text for xgettext and looks up its translation, as GNU programs write it:
// the name is gettext's convention, which xgettext and translators know.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
#define _(text) ::gettext(text)
// Marks a text for xgettext whose translation is looked up later, where it is used.
#define N_(text) text

// `pattern` with each "%s" replaced by the next of `values` in turn and "%%" by "%": the form
// that xgettext marks as c-format, so that msgfmt --check holds every translation to the same
// values in the same order.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> values);
