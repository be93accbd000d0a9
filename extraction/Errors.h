// The errors that end an extraction run, and the mapping of system errors onto I/O error codes.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

// Which file of a run an input/output failure concerns, so that a front end can name it. A file
// gets its role where it is opened, and every failure of it is thrown with that role.
enum TFileRole { frUnknown, frSource, frTarget };

// An input/output failure. The code is numbered the way Windows numbers its system errors, since
// that is what users of the program and its messages know; the message follows from the code.
class EInOutError : public std::runtime_error {
  public:
    // `errorNumber` is the errno value behind the failure, for programs that speak in those;
    // a file that the run itself refuses (the target is the source) is EBUSY.
    EInOutError(int code, TFileRole role, int errorNumber);

    int Code() const noexcept { return code_; }
    TFileRole Role() const noexcept { return role_; }
    int ErrorNumber() const noexcept { return errorNumber_; }

  private:
    int code_;
    TFileRole role_;
    int errorNumber_;
};

// A parameter text that is not an integer: "'TEXT' is not a valid integer value".
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(std::string_view text);

    // The text that is not an integer, for a front end that words the message itself.
    std::string_view Text() const noexcept;
};

// Block length plus block separation is zero: "Division by zero".
class EDivByZero : public std::runtime_error {
  public:
    EDivByZero();
};

// The source ran out before the sequence section was complete.
class ESequenceSectionError : public std::runtime_error {
  public:
    enum TFault {
        sfNoStartMarker,
        // No start marker of the column method, but a line that the filter takes for one: an
        // ORIGIN line that deviates from NCBI's layout, as other tools write it.
        sfLooseStartMarker,
        sfNoEndMarker,
    };

    explicit ESequenceSectionError(TFault fault);

    TFault Fault() const noexcept { return fault_; }

  private:
    TFault fault_;
};

// Compressed source data that is cut short or damaged: "Die komprimierte Quelldatei ist
// beschädigt".
class EDecompressionError : public std::runtime_error {
  public:
    EDecompressionError();
};

// The run was asked to stop (RequestInterruption): "Interrupted by signal N". The target it was
// writing, a regular file it created, emptied or wrote over, is gone; what earlier runs wrote
// stays.
class EInterrupted : public std::runtime_error {
  public:
    explicit EInterrupted(int signal);

    int Signal() const noexcept { return signal_; }

  private:
    int signal_;
};

// Memory ran out: "Out of memory". The message is a constant, so that reporting the error needs
// no memory of its own; as a std::bad_alloc it is still caught as one.
class EOutOfMemory : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "Out of memory"; }
};

// Error codes used by name in the program.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kBrokenPipe = 109;  // EPIPE: the reader of a pipe has gone
inline constexpr int kDiskFull = 112;

// The words of an I/O error code that has a name of its own ("File not found"); nothing for
// the others.
const char* InOutErrorName(int code) noexcept;

// Returns the message that belongs to an I/O error code: its name, else "I/O error N".
std::string InOutMessage(int code);

// Maps an errno value from an operation on `path` onto an I/O error code. ENOENT needs the path:
// it is "file not found" when the folder that should hold the file exists, else "path not found".
// Operations on an open file (read, write, close) pass no path.
int MapSystemError(int errorNumber, std::string_view path = {});

// Throws the EInOutError for an errno value from an operation on the file in `role`, named
// `path` when the operation names it.
[[noreturn]] void ThrowSystemError(int errorNumber, TFileRole role, std::string_view path = {});
