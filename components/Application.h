// The application object: start-up, the message loop, modal message boxes and the standard error
// report for an error that no event handler caught.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Dialogs.h"
#include "Events.h"

class QApplication;
class QTranslator;
class TForm;

// The two kinds of box the program shows, and the error report's own.
enum TMessageKind {
    mkWarning,      // exclamation icon
    mkInformation,  // information icon
    mkError,        // error icon
};

// What one message box shows. Every box has a single OK button.
struct TMessageBoxContent {
    std::string Text;
    std::string Caption;
    TMessageKind Kind = mkInformation;
};

// Stands in for the modal boxes when set; only tests set it. It receives what the box would show
// and returns when the box counts as closed.
using TMessageBoxHook = std::function<void(const TMessageBoxContent&)>;

class TApplication {
  public:
    // Creates the Qt application; Qt's own command-line options are taken from argc/argv.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Loads Qt's texts for the system's language and the program icon (resource MAINICON).
    void Initialize();

    // Creates a form of the given class; the first one created is the main form.
    template <class TFormClass>
    void CreateForm(TFormClass*& reference) {
        auto form = std::make_unique<TFormClass>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form and runs the message loop until it is closed; returns the exit code.
    int Run();

    // The program file's name without folder, cut at its first dot, letters after the first in
    // lower case.
    const std::string& Title() const noexcept { return title_; }

    // Shows a modal box with one OK button and returns when the user has closed it.
    void MessageBox(std::string_view text, std::string_view caption, TMessageKind kind);

    // The standard error report: the error's message in an error box captioned with Title(),
    // with a full stop appended when the message ends in a byte that sorts after '.'.
    void ShowException(const std::exception& error);

    // Reports whatever an event handler let escape; Qt's event loop must never see it. While
    // the application object exists, CallHandler reports through it.
    void HandleException(std::exception_ptr error);

    // Replaces every message box by `hook` (empty: the real box again); returns the previous hook.
    TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);
    // Replaces every file dialog by `hook` (empty: the real dialogs again); returns the previous
    // hook.
    TFileDialogHook SetFileDialogHook(TFileDialogHook hook);

  private:
    void AddForm(std::unique_ptr<TForm> form);

    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QTranslator> translator_;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::string title_;
    TMessageBoxHook messageBoxHook_;
    TExceptionEvent previousErrorReport_;
};

// The one application object of the process, set while it exists.
extern TApplication* Application;

// Returns the title that belongs to a program file name (path or bare name).
std::string TitleFromProgramName(std::string_view programPath);

// Returns `message` as the standard error report shows it.
std::string ErrorReportText(std::string_view message);

// Shows the busy cursor for as long as it exists.
class TBusyCursor {
  public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
