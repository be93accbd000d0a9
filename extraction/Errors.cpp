// The messages of the errors, and errno mapped onto Windows-numbered I/O codes.
#include "Errors.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>

namespace {

// Windows codes for conditions that have no name in the program, chosen as the nearest system
// error a Windows user would have been shown for the same fault.
constexpr int kNotEnoughMemory = 8;       // ENOMEM
constexpr int kGeneralFailure = 31;       // any errno without a closer match
constexpr int kFileExists = 80;           // EEXIST
constexpr int kInvalidParameter = 87;     // EINVAL
constexpr int kBusy = 170;                // EBUSY
constexpr int kFilenameTooLong = 206;     // ENAMETOOLONG
constexpr int kFileTooLarge = 223;        // EFBIG
constexpr int kDeviceFailure = 1117;      // EIO: the device could not be read or written
constexpr int kCannotResolveName = 1921;  // ELOOP: too many symbolic links

// Returns whether the folder that would hold `path` exists. A path that ends in a slash names
// a folder itself, which then is what is missing.
bool ParentFolderExists(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string parent = slash == std::string_view::npos ? std::string(".")
                         : slash == 0                    ? std::string("/")
                                                         : std::string(path.substr(0, slash));
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

constexpr std::string_view kConvertOpening = "'";
constexpr std::string_view kConvertClosing = "' is not a valid integer value";

std::string ConvertMessage(std::string_view text) {
    std::string message(kConvertOpening);
    message.append(text).append(kConvertClosing);
    return message;
}

const char* SectionMessage(ESequenceSectionError::TFault fault) {
    switch (fault) {
        case ESequenceSectionError::sfNoStartMarker:
            return "In der Quelldatei wurde kein Sequenzabschnitt gefunden";
        case ESequenceSectionError::sfLooseStartMarker:
            return "In der Quelldatei wurde kein Sequenzabschnitt gefunden. Ihre ORIGIN-Zeile "
                   "weicht vom NCBI-Format ab; das \"intelligente\" Extraktionsverfahren liest sie";
        case ESequenceSectionError::sfNoEndMarker:
            break;
    }
    return "Die Quelldatei endet vor dem Ende des Sequenzabschnitts";
}

}  // namespace

EInOutError::EInOutError(int code, TFileRole role, int errorNumber)
    : std::runtime_error(InOutMessage(code)), code_(code), role_(role), errorNumber_(errorNumber) {}

EConvertError::EConvertError(std::string_view text) : std::runtime_error(ConvertMessage(text)) {}

// Read back from the message, which holds the text between its two fixed parts: no copy that
// could fail while the error is handled.
std::string_view EConvertError::Text() const noexcept {
    const std::string_view message(what());
    return message.substr(kConvertOpening.size(),
                          message.size() - kConvertOpening.size() - kConvertClosing.size());
}

EDivByZero::EDivByZero() : std::runtime_error("Division by zero") {}

ESequenceSectionError::ESequenceSectionError(TFault fault)
    : std::runtime_error(SectionMessage(fault)), fault_(fault) {}

EDecompressionError::EDecompressionError()
    : std::runtime_error("Die komprimierte Quelldatei ist beschädigt") {}

EInterrupted::EInterrupted(int signal)
    : std::runtime_error("Interrupted by signal " + std::to_string(signal)), signal_(signal) {}

// Marks the words that the command line's catalogs translate (xgettext's keyword N_); the window
// shows them as they are.
#define N_(text) text

const char* InOutErrorName(int code) noexcept {
    switch (code) {
        case kFileNotFound:
            return N_("File not found");
        case kPathNotFound:
            return N_("Invalid filename");
        case kTooManyOpenFiles:
            return N_("Too many open files");
        case kAccessDenied:
            return N_("File access denied");
        default:
            return nullptr;
    }
}

std::string InOutMessage(int code) {
    if (const char* name = InOutErrorName(code)) return name;
    return "I/O error " + std::to_string(code);
}

int MapSystemError(int errorNumber, std::string_view path) {
    switch (errorNumber) {
        case ENOENT:
            return !path.empty() && ParentFolderExists(path) ? kFileNotFound : kPathNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kAccessDenied;
        case ETXTBSY:
            return kSharingViolation;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case ENOMEM:
            return kNotEnoughMemory;
        case EEXIST:
            return kFileExists;
        case EINVAL:
            return kInvalidParameter;
        case EPIPE:
            return kBrokenPipe;
        case EBUSY:
            return kBusy;
        case ENAMETOOLONG:
            return kFilenameTooLong;
        case EFBIG:
            return kFileTooLarge;
        case EIO:
            return kDeviceFailure;
        case ELOOP:
            return kCannotResolveName;
        default:
            return kGeneralFailure;
    }
}

void ThrowSystemError(int errorNumber, TFileRole role, std::string_view path) {
    throw EInOutError(MapSystemError(errorNumber, path), role, errorNumber);
}
