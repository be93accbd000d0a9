// Stand-ins for modal boxes and dialogs, and the helper that closes real ones.
#include "GuiTestSupport.h"

#include <utility>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimerEvent>
#include <QWidget>

TMessageBoxRecorder::TMessageBoxRecorder()
    : previous_(Application->SetMessageBoxHook([this](const TMessageBoxContent& box) {
          boxes_.push_back(box);
          if (WhileShown) {
              // Cleared before the call, so a box opened from within the callback does not run it
              // again.
              std::exchange(WhileShown, nullptr)(box);
          }
      })) {}

TMessageBoxRecorder::~TMessageBoxRecorder() { Application->SetMessageBoxHook(previous_); }

TFileDialogScript::TFileDialogScript()
    : previous_(Application->SetFileDialogHook([this](const TFileDialogRequest& request) {
          requests_.push_back(request);
          if (answers_.empty()) {
              // Records the failure, then returns a default answer, the same as Cancel queues, so
              // the test does not block.
              QTest::qFail("a file dialog opened that the test did not expect", __FILE__, __LINE__);
              return TFileDialogAnswer{};
          }
          TFileDialogAnswer answer = answers_.front();
          answers_.pop_front();
          return answer;
      })) {}

TFileDialogScript::~TFileDialogScript() { Application->SetFileDialogHook(previous_); }

void TFileDialogScript::Confirm(std::string fileName, int filterIndex) {
    answers_.push_back({true, std::move(fileName), filterIndex});
}

void TFileDialogScript::Cancel() { answers_.push_back({}); }

TModalCloser::TModalCloser(TAction action) : action_(std::move(action)) {
    timerId_ = startTimer(10);
}

void TModalCloser::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_) {
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // The timer keeps running until a modal widget is really on screen.
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    // Stopped before the action, which may process events and would otherwise be entered again.
    killTimer(timerId_);
    done_ = true;
    action_(modal);
}

TModalCloser::TAction RecordAndCloseBox(TShownBox& shown, const QString& screenshot) {
    // `shown` is held by reference and must outlive the closer.
    return [&shown, screenshot](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        shown = {box->icon(), box->windowTitle(), box->text(), box->buttons().size()};
        if (!screenshot.isEmpty()) {
            // The picture has to be taken before Enter closes the box.
            SaveScreenshot(box, screenshot);
        }
        QTest::keyClick(box, Qt::Key_Return);
    };
}

void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("RAVELIND_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QVERIFY(
            widget->grab().save(QDir(folder).filePath(QString(name).replace(' ', '-') + ".png")));
    }
}
