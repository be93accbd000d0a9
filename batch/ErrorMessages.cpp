// One English message id for every error of the core; po/ holds their translations, the German
// ones as the window shows the same errors.
#include "ErrorMessages.h"

#include <new>

#include "Errors.h"
#include "Translation.h"

namespace {

// The core's words for the code, through the catalog.
std::string InOutText(const EInOutError& error) {
    if (const char* name = InOutErrorName(error.Code())) return ::gettext(name);
    return Format(_("I/O error %s"), {std::to_string(error.Code())});
}

std::string SectionText(const ESequenceSectionError& error) {
    switch (error.Fault()) {
        case ESequenceSectionError::sfNoStartMarker:
            return _("No sequence section found in the source");
        case ESequenceSectionError::sfLooseStartMarker:
            // The window names its radio button; the command line names its options.
            return _(
                "No sequence section found in the source. Its ORIGIN line departs from "
                "NCBI's format; -m auto and -m filter read it");
        case ESequenceSectionError::sfNoEndMarker:
            break;
    }
    return _("The source ends before the end of the sequence section");
}

}  // namespace

std::string ErrorMessage(const std::exception& error) {
    if (const auto* inOut = dynamic_cast<const EInOutError*>(&error)) return InOutText(*inOut);
    if (const auto* section = dynamic_cast<const ESequenceSectionError*>(&error)) {
        return SectionText(*section);
    }
    if (const auto* convert = dynamic_cast<const EConvertError*>(&error)) {
        return Format(_("'%s' is not a valid integer value"), {convert->Text()});
    }
    if (dynamic_cast<const EDivByZero*>(&error) != nullptr) return _("Division by zero");
    if (dynamic_cast<const EDecompressionError*>(&error) != nullptr) {
        return _("The compressed source is damaged");
    }
    // EOutOfMemory among them.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return _("Out of memory");
    return error.what();
}
