// The file dialogs: the real Qt dialog opened and answered, and what a dialog remembers.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "Controls.h"
#include "Dialogs.h"
#include "GuiTestSupport.h"

namespace {

// Opens the file dialogs for real, answers them from inside the blocking Execute call, and checks
// which name and filter entry are kept for the next opening. Confirm builds the answering action
// that a TModalCloser runs; cancelling is done by rejecting the dialog. The last test queues its
// answers in a TFileDialogScript instead and inspects the requests, with no window shown. The
// filter text alternates descriptions and patterns, separated by '|', with ';' between patterns.
constexpr std::string_view kSourceFilter =
    "HTML-Dokumente (*.html/*.htm)|*.HTML;*.HTM|Textdateien (*.txt)|*.TXT";

// Types `fileName` into the real dialog's name field (after choosing a filter entry, when
// given) and presses Enter, as a user would.
TModalCloser::TAction Confirm(const QString& fileName, const QString& nameFilter = {}) {
    // Captured by value, because the action runs later, when the arguments of Confirm may be gone.
    return [fileName, nameFilter](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        if (!nameFilter.isEmpty()) {
            dialog->selectNameFilter(nameFilter);
        }
        // This is the object name of the field inside Qt's own dialog; a native platform dialog
        // would have no such child.
        auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(nameField != nullptr);
        nameField->setText(fileName);
        QTest::keyClick(nameField, Qt::Key_Return);
    };
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        form_ = std::make_unique<TForm>("TestForm");
        // The folder is made once with the test object and shared by the tests, so each test uses
        // its own file names.
        QVERIFY(folder_.isValid());
    }
    void cleanup() {
        form_.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void RealOpenDialogConfirmsThenCancelKeepsTheName() {
        TOpenDialog dialog(*form_, "OpenDialog1");
        dialog.SetFilter(kSourceFilter);
        // The dialog does not ask whether the file exists.
        const QString chosen = folder_.filePath("P01.html");
        QStringList filters;
        QString objectName;
        {
            TModalCloser closer([&](QWidget* modal) {
                // Read before Confirm is called, since that closes the dialog.
                objectName = modal->objectName();
                filters = qobject_cast<QFileDialog*>(modal)->nameFilters();
                Confirm(chosen)(modal);
            });
            QVERIFY(dialog.Execute());
            QVERIFY(closer.Done());
        }
        QCOMPARE(objectName, "OpenDialog1");
        // Each description is followed by its patterns in the form Qt expects: "*.HTML;*.HTM"
        // becomes "(*.HTML *.HTM)".
        QCOMPARE(filters, QStringList({"HTML-Dokumente (*.html/*.htm) (*.HTML *.HTM)",
                                       "Textdateien (*.txt) (*.TXT)"}));
        QCOMPARE(QString::fromStdString(dialog.FileName()), chosen);

        QStringList preselected;
        // A closer acts only once, so the second opening needs its own.
        TModalCloser closer([&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            preselected = fileDialog->selectedFiles();
            fileDialog->reject();
        });
        QVERIFY(!dialog.Execute());
        QVERIFY(closer.Done());
        QCOMPARE(preselected, QStringList{chosen});
        // Cancelling leaves the name from the earlier confirmation in place.
        QCOMPARE(QString::fromStdString(dialog.FileName()), chosen);
    }

    void RealDialogRemembersTheConfirmedFilterEntry() {
        TOpenDialog dialog(*form_, "OpenDialog1");
        dialog.SetFilter(kSourceFilter);
        {
            TModalCloser closer(
                Confirm(folder_.filePath("notes.txt"), "Textdateien (*.txt) (*.TXT)"));
            QVERIFY(dialog.Execute());
        }
        // Setting the same filter again, as the Browse button does, keeps the entry.
        dialog.SetFilter(kSourceFilter);
        QString preselected;
        TModalCloser closer([&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            preselected = fileDialog->selectedNameFilter();
            fileDialog->reject();
        });
        QVERIFY(!dialog.Execute());
        // The dialog returns the entry without the pattern part "(*.TXT)" that was used to select
        // it.
        QCOMPARE(preselected, "Textdateien (*.txt)");
    }

    void RealSaveDialogTakesAnExistingFileWithoutAsking() {
        const QString existing = folder_.filePath("old.ptn");
        QFile file(existing);
        // Opening for writing creates the file; it can stay empty, as only its existence matters.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TSaveDialog dialog(*form_, "SaveDialog1");
        dialog.SetFilter("Proteinkettendatei (*.ptn)|*.PTN");
        // The closer acts once, so a question about overwriting would be left unanswered.
        TModalCloser closer(Confirm(existing));
        QVERIFY(dialog.Execute());
        QCOMPARE(QString::fromStdString(dialog.FileName()), existing);
    }

    void NameIsEmptyUntilTheFirstConfirmation() {
        TSaveDialog dialog(*form_, "SaveDialog1");
        dialog.SetFilter("Proteinkettendatei (*.ptn)|*.PTN");
        TFileDialogScript script;
        // The answers are used in this order, one for each Execute below.
        script.Cancel();
        script.Confirm("/x/out", 1);
        script.Cancel();
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName(), "");
        QVERIFY(dialog.Execute());
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName(), "/x/out");
        QCOMPARE(script.Requests().size(), 3u);
        QCOMPARE(script.Requests()[0].Kind, fkSave);
        QCOMPARE(script.Requests()[0].FileName, "");
        // The third request offers the confirmed name again, while the first had none to offer.
        QCOMPARE(script.Requests()[2].FileName, "/x/out");
        QCOMPARE(script.Requests()[2].Filter,
                 std::vector<std::string>{"Proteinkettendatei (*.ptn) (*.PTN)"});
    }

  private:
    // The dialogs are built on this form but are local to each test, so they are gone before
    // cleanup destroys it.
    std::unique_ptr<TForm> form_;
    QTemporaryDir folder_;
};

RAVELIND_GUI_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
