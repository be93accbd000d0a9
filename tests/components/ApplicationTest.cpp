// The application object: its title, the real message box, the error report and the busy cursor.
#include <stdexcept>
#include <string>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QTest>

#include "Application.h"
#include "GuiTestSupport.h"

// Checks the application object in two ways: text conversions run from data tables, and message
// boxes are opened for real or caught by a recorder. A real MessageBox call blocks in its own
// modal loop, so a TModalCloser is set up first; its timer fires inside that loop, and the test
// reads the results once the box has closed. Tests of reported errors put a TMessageBoxRecorder in
// place instead, so no window opens. The declaration below lets TMessageKind serve as a test data
// column.
Q_DECLARE_METATYPE(TMessageKind)

class ApplicationTest : public QObject {
    Q_OBJECT

  private slots:
    // Keeps processing events until no top-level widget is left or the wait times out, so widgets
    // deleted later get time to go. A leftover window fails the test that made it instead of
    // disturbing the next one.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void TitleFromProgramName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("bare name") << "ravelind"
                                   << "ravelind";
        QTest::newRow("in a folder") << "/usr/local/bin/ravelind"
                                     << "ravelind";
        // The extension goes and the letters after the first become lower case. The rows above
        // show that a lower-case first letter is kept, not raised.
        QTest::newRow("upper case") << "RAVELIND.EXE"
                                    << "Ravelind";
        // A cut at the last dot would leave "Project1.exe".
        QTest::newRow("cut at the first dot") << "Project1.exe.old"
                                              << "Project1";
        // The folder has to be removed before the cut at the dot; the other order would reduce
        // this path to "/opt/a" and give "a".
        QTest::newRow("dot in the folder") << "/opt/a.b/Tool"
                                           << "Tool";
        // The first letter takes two bytes in UTF-8, and both must come through unchanged while
        // the rest is lowered.
        QTest::newRow("non-ASCII letters") << "/opt/ÄRGER"
                                           << "Ärger";
        // The name starts with its first dot, so nothing remains and the title is empty.
        QTest::newRow("only an extension") << "/opt/.hidden"
                                           << "";
    }
    void TitleFromProgramName() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        // The leading :: reaches the function under test; without it the name would mean this
        // member function.
        QCOMPARE(QString::fromStdString(::TitleFromProgramName(path.toStdString())), title);
    }

    // The rows fix one rule: a full stop is added when the message is not empty and its last
    // character sorts after '.'.
    void ErrorReportText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File not found"
                                << "File not found.";
        QTest::newRow("quote") << "'abc' is not a valid integer value"
                               << "'abc' is not a valid integer value.";
        QTest::newRow("digit") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("sorts before the stop") << "Wrong!"
                                               << "Wrong!";
        // The characters around the limit are '-' (0x2D), '.' (0x2E) and '/' (0x2F), so this row
        // and the next test both sides of it.
        QTest::newRow("hyphen sorts before") << "a-"
                                             << "a-";
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        // The last byte of "ä" is 0xA4. Compared as a signed char it would be negative, sort
        // before '.' and lose the stop, so the comparison has to treat it as unsigned.
        QTest::newRow("multi-byte last character") << "Blocklänge ä"
                                                   << "Blocklänge ä.";
    }
    void ErrorReportText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(::ErrorReportText(message.toStdString())), shown);
    }

    void MessageBoxIsModalWithOneOk_data() {
        QTest::addColumn<TMessageKind>("kind");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("warning") << mkWarning << QMessageBox::Warning;
        QTest::newRow("information") << mkInformation << QMessageBox::Information;
        QTest::newRow("error") << mkError << QMessageBox::Critical;
    }
    void MessageBoxIsModalWithOneOk() {
        QFETCH(TMessageKind, kind);
        QFETCH(QMessageBox::Icon, icon);
        TShownBox shown;
        // Must exist before MessageBox is called, because that call does not return until the box
        // is closed.
        TModalCloser closer(RecordAndCloseBox(shown));
        Application->MessageBox("Text mit <Zeichen> & Umlaut ü", "Fehler", kind);
        // Without this check, a box that never appeared would be judged by the default values in
        // `shown`.
        QVERIFY(closer.Done());
        QCOMPARE(shown.Icon, icon);
        QCOMPARE(shown.Caption, "Fehler");
        // The markup characters must come back as given, neither escaped nor removed.
        QCOMPARE(shown.Text, "Text mit <Zeichen> & Umlaut ü");
        QCOMPARE(shown.Buttons, 1);
    }

    // Holding Enter on a button that opens a box: the key's auto-repeat reaches the box, which
    // must stay open until the key is released and pressed again. X11 repeats a held key as a
    // release and a press at one time stamp, which Qt marks as a repeat only at times.
    void MessageBoxIgnoresTheRepeatOfAKeyHeldWhenItOpened() {
        QList<bool> openAfterEach;
        TModalCloser closer([&](QWidget* box) {
            auto send = [&](QEvent::Type type, bool repeat, quint64 time) {
                // Built by hand because the test needs control of both the repeat flag and the
                // time stamp.
                QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, "\r", repeat);
                event.setTimestamp(time);
                // Keys go to the child that has the focus, as real ones do, and to the box itself
                // when no child has it.
                QApplication::sendEvent(box->focusWidget() != nullptr ? box->focusWidget() : box,
                                        &event);
                openAfterEach << box->isVisible();
            };
            send(QEvent::KeyRelease, true, 700);  // repeats Qt marks as such
            send(QEvent::KeyPress, true, 700);
            send(QEvent::KeyRelease, false, 740);  // repeats it does not
            send(QEvent::KeyPress, false, 740);
            // No press shares the time stamp 760, so this release is a real one; the press at 1200
            // is then new and may close the box.
            send(QEvent::KeyRelease, false, 760);  // the key let go
            send(QEvent::KeyPress, false, 1200);   // and pressed again
        });
        Application->MessageBox("Bitte geben Sie eine Quelldatei an.", "Fehler", mkWarning);
        QVERIFY(closer.Done());
        // One entry for each event sent: the box survives the first five and closes on the sixth.
        QCOMPARE(openAfterEach, QList<bool>({true, true, true, true, true, false}));
    }

    // A screen reader reads the box's caption and text; the icon repeats them and is skipped.
    void MessageBoxIconIsHiddenFromScreenReaders() {
        QStringList readable;
        int hiddenPictures = 0;
        TModalCloser closer([&](QWidget* box) {
            QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(box);
            QVERIFY(dialog != nullptr);
            readable << dialog->text(QAccessible::Name);
            for (int i = 0; i < dialog->childCount(); ++i) {
                QAccessibleInterface* child = dialog->child(i);
                if (child->state().invisible) {
                    // The weights keep the cases apart: a hidden picture adds 1 and another hidden
                    // child adds 100, so a total of 1 means exactly one hidden child, a picture. A
                    // hidden picture and a hidden label would give 101.
                    hiddenPictures += child->role() == QAccessible::Graphic ? 1 : 100;
                } else if (child->role() == QAccessible::Graphic) {
                    // A picture still visible to the reader puts an extra entry in the list, which
                    // makes the final comparison fail.
                    readable << "unnamed picture";
                } else if (!child->text(QAccessible::Name).isEmpty()) {
                    readable << child->text(QAccessible::Name);
                }
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        Application->MessageBox("Vorgang abgeschlossen.", "Information", mkInformation);
        QVERIFY(closer.Done());
        QCOMPARE(hiddenPictures, 1);
        QCOMPARE(readable, QStringList({"Information", "Vorgang abgeschlossen."}));
    }

    void ErrorReportCarriesTheTitle() {
        TMessageBoxRecorder recorder;
        Application->ShowException(std::runtime_error("Division by zero"));
        QCOMPARE(recorder.Boxes().size(), 1u);
        QCOMPARE(recorder.Boxes()[0].Text, "Division by zero.");
        QCOMPARE(recorder.Boxes()[0].Caption, Application->Title());
        QCOMPARE(recorder.Boxes()[0].Kind, mkError);
        // The test program is ApplicationTest; letters after the first are lower case.
        QCOMPARE(Application->Title(), "Applicationtest");
    }

    void HandlerErrorsOfAnyTypeAreReported() {
        TMessageBoxRecorder recorder;
        CallHandler([] { throw std::invalid_argument("bad argument"); });
        // An int carries no message text, so the report falls back to a fixed one. This call is
        // reached only because CallHandler let nothing escape from the one before.
        CallHandler([] { throw 42; });
        QCOMPARE(recorder.Boxes().size(), 2u);
        QCOMPARE(recorder.Boxes()[0].Text, "bad argument.");
        QCOMPARE(recorder.Boxes()[1].Text, "Unknown exception.");
    }

    void BusyCursorIsRestoredOnEveryPath() {
        {
            TBusyCursor busy;
            QVERIFY(QApplication::overrideCursor() != nullptr);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // Qt returns a null pointer when no override cursor is set, so this shows that the end of
        // the scope removed it.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        try {
            TBusyCursor busy;
            // Unwinding destroys `busy` before the catch block is entered, so the cursor is
            // restored on this path too.
            throw std::runtime_error("run failed");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Run by CTest under a German locale; elsewhere there is nothing to compare with.
    void QtTextsFollowTheLocale() {
        if (QLocale().language() != QLocale::German) {
            QSKIP("needs a German locale (LC_ALL=de_DE.UTF-8)");
        }
        // Without a matching catalogue, translate returns the source text "Save As", so this
        // passes only when Qt's German texts are loaded.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), "Speichern unter");
    }
};

RAVELIND_GUI_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
