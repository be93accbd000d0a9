// The message loop ends when the main form is closed; the process can then end.
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "Application.h"
#include "Controls.h"
#include "GuiTestSupport.h"

namespace {

class TMainForm : public TForm {
  public:
    TMainForm() : TForm("MainForm") {}
};

}  // namespace

// Its own program: the main form belongs to the application object until the process ends.
class ApplicationRunTest : public QObject {
    Q_OBJECT

  private slots:
    void RunEndsWhenTheMainFormCloses() {
        TMainForm* mainForm = nullptr;
        Application->CreateForm(mainForm);
        QTimer::singleShot(0, [&] {
            QVERIFY(mainForm->Widget()->isVisible());
            mainForm->Widget()->close();
        });
        QCOMPARE(Application->Run(), 0);
        QVERIFY(!mainForm->Widget()->isVisible());
    }
};

RAVELIND_GUI_TEST_MAIN(ApplicationRunTest)
#include "ApplicationRunTest.moc"
