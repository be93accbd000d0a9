// What the GUI tests share: a main that sets up the application object, stand-ins that answer
// message boxes and file dialogs, and a helper that closes a real modal widget.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTest>

#include "Application.h"
#include "Dialogs.h"

class QWidget;

// Runs the QTest object `TestClass` under a TApplication, as the program runs its window.
#define RAVELIND_GUI_TEST_MAIN(TestClass)       \
    int main(int argc, char** argv) {           \
        TApplication application(argc, argv);   \
        application.Initialize();               \
        TestClass test;                         \
        QTEST_SET_MAIN_SOURCE_PATH              \
        return QTest::qExec(&test, argc, argv); \
    }

// Records every message box instead of showing it, for as long as it exists.
class TMessageBoxRecorder {
  public:
    TMessageBoxRecorder();
    ~TMessageBoxRecorder();
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    const std::vector<TMessageBoxContent>& Boxes() const noexcept { return boxes_; }
    // Runs once when a box is shown, before it counts as closed.
    std::function<void(const TMessageBoxContent&)> WhileShown;

  private:
    std::vector<TMessageBoxContent> boxes_;
    TMessageBoxHook previous_;
};

// Answers the file dialogs from a queue instead of showing them, for as long as it exists.
class TFileDialogScript {
  public:
    TFileDialogScript();
    ~TFileDialogScript();
    TFileDialogScript(const TFileDialogScript&) = delete;
    TFileDialogScript& operator=(const TFileDialogScript&) = delete;

    void Confirm(std::string fileName, int filterIndex = 1);
    void Cancel();
    const std::vector<TFileDialogRequest>& Requests() const noexcept { return requests_; }

  private:
    std::deque<TFileDialogAnswer> answers_;
    std::vector<TFileDialogRequest> requests_;
    TFileDialogHook previous_;
};

// Waits for the next application-modal widget and hands it to `action`, which must close it
// (the ExecCloseHelper pattern of Qt's own message box tests). Arm it before the call that runs
// the modal loop.
class TModalCloser : public QObject {
  public:
    using TAction = std::function<void(QWidget* modal)>;
    explicit TModalCloser(TAction action);
    // Whether a modal widget was found and handed on.
    bool Done() const noexcept { return done_; }

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    TAction action_;
    int timerId_ = 0;
    bool done_ = false;
};

// What a real message box showed.
struct TShownBox {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Caption;
    QString Text;
    qsizetype Buttons = 0;
};

// An action for TModalCloser: records the message box into `shown`, saves a picture of it as
// `screenshot` (see SaveScreenshot) when a name is given, and closes it with Enter.
TModalCloser::TAction RecordAndCloseBox(TShownBox& shown, const QString& screenshot = {});

// Saves a picture of `widget` as NAME.png in the folder named by RAVELIND_SCREENSHOT_DIR, when
// that variable is set; the README's pictures are made this way.
void SaveScreenshot(QWidget* widget, const QString& name);
