// The window at work: the start button's checks and runs, the error report, the Browse buttons.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

Q_DECLARE_METATYPE(TMessageKind)

namespace {

const QString kRecords = QStringLiteral(RAVELIND_RECORDS_DIR);
const QString kSuccess = "Daten wurden erfolgreich extrahiert";
// A spot of the window where no control lies, for a drop onto the window itself.
const QPoint kBareSpot(120, 276);

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

}  // namespace

class Unit1ActionsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(folder_.isValid());
        previousFolder_ = QDir::currentPath();
        // Relative names typed into the fields land in the test's own folder.
        QVERIFY(QDir::setCurrent(folder_.path()));
        QVERIFY(QDir(folder_.path()).isEmpty());
        form_ = ShowFreshForm1();
        QVERIFY(form_ != nullptr);
        QVERIFY2(form_->Widget()->childAt(kBareSpot) == nullptr, "a control covers the bare spot");
    }
    void cleanup() {
        form_.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
        QVERIFY(QDir::setCurrent(previousFolder_));
        QVERIFY(folder_.remove());
        folder_ = QTemporaryDir();
    }

    void StartChecksBothNames_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("warning");
        const QString noSource = "Es wurde keine Quelldatei angegeben";
        const QString noTarget = "Es wurde keine Zieldatei angegeben";
        QTest::newRow("both at their placeholders") << "RadioButton1"
                                                    << "<Quelldatei>"
                                                    << "<Zieldatei>" << noSource;
        QTest::newRow("both emptied, filter method") << "RadioButton2"
                                                     << ""
                                                     << "" << noSource;
        QTest::newRow("source emptied") << "RadioButton1"
                                        << ""
                                        << "out.ptn" << noSource;
        QTest::newRow("target emptied") << "RadioButton1"
                                        << "RECORD"
                                        << "" << noTarget;
        QTest::newRow("target at its placeholder") << "RadioButton2"
                                                   << "RECORD"
                                                   << "<Zieldatei>" << noTarget;
    }
    void StartChecksBothNames() {
        QFETCH(QString, method);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, warning);
        TypeInto("Edit1", source.replace("RECORD", kRecords + "/NC_005816.gb"));
        TypeInto("Edit2", target);
        QTest::mouseClick(FindControl(*form_, method.toUtf8()), Qt::LeftButton);
        TMessageBoxRecorder recorder;
        Click("Button3");
        QCOMPARE(recorder.Boxes().size(), 1u);
        QCOMPARE(QString::fromStdString(recorder.Boxes()[0].Text), warning);
        QCOMPARE(recorder.Boxes()[0].Caption, "Fehler");
        QCOMPARE(recorder.Boxes()[0].Kind, mkWarning);
        QVERIFY(QDir(folder_.path()).isEmpty());
    }

    void RunWritesTheRecordsChain_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("expected");
        QTest::newRow("column method, GenBank text") << "RadioButton1"
                                                     << "NC_005816.gb"
                                                     << "NC_005816.gb.ncbi.ptn";
        QTest::newRow("character filter, GenBank text") << "RadioButton2"
                                                        << "NC_005816.gb"
                                                        << "NC_005816.gb.intelligent.ptn";
        QTest::newRow("column method, saved HTML page") << "RadioButton1"
                                                        << "AF032047.html"
                                                        << "AF032047.html.ncbi.ptn";
        QTest::newRow("character filter, CR LF lines") << "RadioButton2"
                                                       << "NC_005816.crlf.gb"
                                                       << "NC_005816.crlf.gb.intelligent.ptn";
    }
    void RunWritesTheRecordsChain() {
        QFETCH(QString, method);
        QFETCH(QString, record);
        QFETCH(QString, expected);
        QTest::mouseClick(FindControl(*form_, method.toUtf8()), Qt::LeftButton);
        TypeInto("Edit1", kRecords + "/" + record);
        TypeInto("Edit2", "Ergebnis.ptn");
        TMessageBoxRecorder recorder;
        const QCursor* cursorWhileShown = reinterpret_cast<const QCursor*>(1);
        recorder.WhileShown = [&](const TMessageBoxContent&) {
            cursorWhileShown = QApplication::overrideCursor();
        };
        Click("Button3");
        QCOMPARE(recorder.Boxes().size(), 1u);
        QCOMPARE(QString::fromStdString(recorder.Boxes()[0].Text), kSuccess);
        QCOMPARE(recorder.Boxes()[0].Caption, "Information");
        QCOMPARE(recorder.Boxes()[0].Kind, mkInformation);
        QCOMPARE(cursorWhileShown, nullptr);
        QCOMPARE(ReadAll(folder_.filePath("Ergebnis.ptn")), ReadAll(kRecords + "/" + expected));
    }

    void RunErrorsGoToTheErrorReport_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("targetCreated");
        const QString record = kRecords + "/NC_005816.gb";
        QTest::newRow("non-numeric indentation") << record << QStringList{"abc", "10", "1"}
                                                 << "'abc' is not a valid integer value." << true;
        QTest::newRow("block length plus separation zero")
            << record << QStringList{"10", "0", "0"} << "Division by zero." << true;
        QTest::newRow("missing source")
            << "fehlt.gb" << QStringList{"10", "10", "1"} << "File not found." << false;
        QTest::newRow("placeholder in other letter case")
            << "<quelldatei>" << QStringList{"10", "10", "1"} << "File not found." << false;
        QTest::newRow("only spaces")
            << "   " << QStringList{"10", "10", "1"} << "File not found." << false;
        QTest::newRow("source in a missing folder")
            << "fehlt/x.gb" << QStringList{"10", "10", "1"} << "Invalid filename." << false;
    }
    void RunErrorsGoToTheErrorReport() {
        QFETCH(QString, source);
        QFETCH(QStringList, parameters);
        QFETCH(QString, message);
        QFETCH(bool, targetCreated);
        TypeInto("Edit1", source);
        TypeInto("Edit2", "Ergebnis.ptn");
        TypeInto("Edit3", parameters[0]);
        TypeInto("Edit4", parameters[1]);
        TypeInto("Edit5", parameters[2]);
        TMessageBoxRecorder recorder;
        Click("Button3");
        QCOMPARE(recorder.Boxes().size(), 1u);
        QCOMPARE(QString::fromStdString(recorder.Boxes()[0].Text), message);
        QCOMPARE(recorder.Boxes()[0].Caption, Application->Title());
        QCOMPARE(recorder.Boxes()[0].Kind, mkError);
        QCOMPARE(QFile::exists(folder_.filePath("Ergebnis.ptn")), targetCreated);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form_->Widget()->isVisible());
    }

    void SecondRunRightAfterAnErrorSucceeds() {
        TypeInto("Edit1", kRecords + "/NC_005816.gb");
        TypeInto("Edit2", "Ergebnis.ptn");
        TypeInto("Edit3", "abc");
        TMessageBoxRecorder recorder;
        Click("Button3");
        // The character filter ignores the column method's fields.
        QTest::mouseClick(FindControl(*form_, "RadioButton2"), Qt::LeftButton);
        Click("Button3");
        QCOMPARE(ReadAll(folder_.filePath("Ergebnis.ptn")),
                 ReadAll(kRecords + "/NC_005816.gb.intelligent.ptn"));
        QTest::mouseClick(FindControl(*form_, "RadioButton1"), Qt::LeftButton);
        TypeInto("Edit3", "10");
        Click("Button3");
        QCOMPARE(recorder.Boxes().size(), 3u);
        QCOMPARE(recorder.Boxes()[0].Text, "'abc' is not a valid integer value.");
        QCOMPARE(QString::fromStdString(recorder.Boxes()[1].Text), kSuccess);
        QCOMPARE(QString::fromStdString(recorder.Boxes()[2].Text), kSuccess);
        QCOMPARE(ReadAll(folder_.filePath("Ergebnis.ptn")),
                 ReadAll(kRecords + "/NC_005816.gb.ncbi.ptn"));
    }

    void RealBoxesShowEachKind_data() {
        QTest::addColumn<QString>("indentation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("warning") << "10"
                                 << "" << QMessageBox::Warning << "Fehler"
                                 << "Es wurde keine Zieldatei angegeben";
        QTest::newRow("information")
            << "10"
            << "Ergebnis.ptn" << QMessageBox::Information << "Information" << kSuccess;
        QTest::newRow("error report")
            << "abc"
            << "Ergebnis.ptn" << QMessageBox::Critical << "Unit1actionstest"
            << "'abc' is not a valid integer value.";
    }
    void RealBoxesShowEachKind() {
        QFETCH(QString, indentation);
        QFETCH(QString, target);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        TypeInto("Edit1", kRecords + "/NC_005816.gb");
        TypeInto("Edit2", target);
        TypeInto("Edit3", indentation);
        TShownBox shown;
        TModalCloser closer(RecordAndCloseBox(shown, QString("box-") + QTest::currentDataTag()));
        Click("Button3");
        QVERIFY(closer.Done());
        QCOMPARE(shown.Icon, icon);
        QCOMPARE(shown.Caption, caption);
        QCOMPARE(shown.Text, text);
        QCOMPARE(shown.Buttons, 1);
    }

    void SourceBrowse_data() {
        QTest::addColumn<QStringList>("answers");  // a name confirms it, "" cancels
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("confirmed") << QStringList{"/daten/P01.html"} << "/daten/P01.html"
                                   << "/daten/P01.ptn";
        QTest::newRow("no extension, dotted folder")
            << QStringList{"/daten/a.b/readme"} << "/daten/a.b/readme"
            << "/daten/a.b/readme.ptn";
        QTest::newRow("cancelled before any confirmation") << QStringList{""} << "getippt1"
                                                           << "getippt2";
        QTest::newRow("cancelled after a confirmation")
            << QStringList{"/daten/P01.html", ""} << "/daten/P01.html"
            << "/daten/P01.ptn";
    }
    void SourceBrowse() {
        QFETCH(QStringList, answers);
        QFETCH(QString, source);
        QFETCH(QString, target);
        TFileDialogScript script;
        for (const QString& answer : answers) {
            answer.isEmpty() ? script.Cancel() : script.Confirm(answer.toStdString());
            // What the user typed is overwritten, except when there is no name at all.
            TypeInto("Edit1", "getippt1");
            TypeInto("Edit2", "getippt2");
            Click("Button1");
        }
        QCOMPARE(Text("Edit1"), source);
        QCOMPARE(Text("Edit2"), target);
        QCOMPARE(script.Requests().back().Name, "OpenDialog1");
        QCOMPARE(script.Requests().back().Filter,
                 (std::vector<std::string>{"HTML-Dokumente (*.html/*.htm) (*.HTML *.HTM)",
                                           "Textdateien (*.txt) (*.TXT)"}));
    }

    void TargetBrowse_data() {
        QTest::addColumn<QStringList>("answers");  // a name confirms it, "" cancels
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("dialogName");
        QTest::newRow("no extension") << QStringList{"/x/out"} << "/x/out.ptn"
                                      << "/x/out.ptn";
        QTest::newRow("upper-case extension") << QStringList{"/x/out.PTN"} << "/x/out.PTN.ptn"
                                              << "/x/out.PTN.ptn";
        QTest::newRow("chain extension") << QStringList{"/x/out.ptn"} << "/x/out.ptn"
                                         << "/x/out.ptn";
        QTest::newRow("cancelled before any confirmation") << QStringList{""} << "<Zieldatei>"
                                                           << "";
        QTest::newRow("cancelled after a confirmation") << QStringList{"/x/out", ""} << "/x/out.ptn"
                                                        << "/x/out.ptn";
    }
    void TargetBrowse() {
        QFETCH(QStringList, answers);
        QFETCH(QString, target);
        QFETCH(QString, dialogName);
        TFileDialogScript script;
        for (const QString& answer : answers) {
            answer.isEmpty() ? script.Cancel() : script.Confirm(answer.toStdString());
            Click("Button2");
        }
        QCOMPARE(Text("Edit2"), target);
        QCOMPARE(QString::fromStdString(form_->SaveDialog1->FileName()), dialogName);
        QCOMPARE(script.Requests().back().Name, "SaveDialog1");
        QCOMPARE(script.Requests().back().Filter,
                 std::vector<std::string>{"Proteinkettendatei (*.ptn) (*.PTN)"});
        if (answers.size() > 1) {
            // Opened again, the dialog offers the extended name.
            QCOMPARE(QString::fromStdString(script.Requests().back().FileName), target);
        }
    }

    void SourceBrowseReplacesAChosenTarget() {
        TFileDialogScript script;
        script.Confirm("/x/ziel");
        Click("Button2");
        QCOMPARE(Text("Edit2"), "/x/ziel.ptn");
        script.Confirm("/daten/quelle.txt", 2);
        Click("Button1");
        QCOMPARE(Text("Edit2"), "/daten/quelle.ptn");
        QCOMPARE(form_->SaveDialog1->FileName(), "/x/ziel.ptn");
        // The filter entry confirmed last is preselected next time.
        script.Cancel();
        Click("Button1");
        QCOMPARE(script.Requests().back().FilterIndex, 2);
        QCOMPARE(Text("Edit1"), "/daten/quelle.txt");
    }

    void EnterPressesTheFocusedButtonOnly_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opened");  // the dialog or the box's text; "" for nothing
        QTest::newRow("Button1") << "Button1"
                                 << "OpenDialog1";
        QTest::newRow("Button2") << "Button2"
                                 << "SaveDialog1";
        QTest::newRow("Button3") << "Button3"
                                 << "Es wurde keine Quelldatei angegeben";
        QTest::newRow("Edit1") << "Edit1"
                               << "";
        QTest::newRow("Edit3") << "Edit3"
                               << "";
        QTest::newRow("RadioButton1") << "RadioButton1"
                                      << "";
    }
    void EnterPressesTheFocusedButtonOnly() {
        QFETCH(QString, control);
        QFETCH(QString, opened);
        QWidget* widget = FindControl(*form_, control.toUtf8());
        const std::pair<Qt::Key, Qt::KeyboardModifier> keys[] = {
            {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
        for (const auto& [key, modifier] : keys) {
            TFileDialogScript script;
            if (opened.endsWith("Dialog1")) {
                script.Cancel();
            }
            TMessageBoxRecorder recorder;
            widget->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), widget);
            QTest::keyClick(QApplication::focusWidget(), key, modifier);
            QStringList seen;
            for (const TFileDialogRequest& request : script.Requests()) {
                seen << QString::fromStdString(request.Name);
            }
            for (const TMessageBoxContent& box : recorder.Boxes()) {
                seen << QString::fromStdString(box.Text);
            }
            QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
        }
        // Nothing was typed into a field or chosen by the keys.
        QCOMPARE(Text("Edit1"), "<Quelldatei>");
        QCOMPARE(Text("Edit3"), "10");
        QVERIFY(FindControl<QRadioButton>(*form_, "RadioButton1")->isChecked());
    }

    void DroppedFileIsChosen_data() {
        QTest::addColumn<QString>("onto");  // a control, or "window" for a spot without one
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("onto Edit1") << "Edit1"
                                    << "P01.html"
                                    << "P01.html"
                                    << "P01.ptn";
        QTest::newRow("onto Button1") << "Button1"
                                      << "P01.html"
                                      << "P01.html"
                                      << "P01.ptn";
        QTest::newRow("onto a label") << "Label3"
                                      << "a.b/readme"
                                      << "a.b/readme"
                                      << "a.b/readme.ptn";
        QTest::newRow("onto a greyed field") << "Edit3"
                                             << "P01.txt"
                                             << "P01.txt"
                                             << "P01.ptn";
        QTest::newRow("onto the window") << "window"
                                         << "P01.html"
                                         << "P01.html"
                                         << "P01.ptn";
        QTest::newRow("onto Edit2") << "Edit2"
                                    << "out.PTN"
                                    << ""
                                    << "out.PTN.ptn";
        QTest::newRow("onto Button2") << "Button2"
                                      << "out"
                                      << ""
                                      << "out.ptn";
        QTest::newRow("chain file onto Edit2") << "Edit2"
                                               << "out.ptn"
                                               << ""
                                               << "out.ptn";
    }
    void DroppedFileIsChosen() {
        QFETCH(QString, onto);
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QTest::mouseClick(FindControl(*form_, "RadioButton2"), Qt::LeftButton);
        const QString path = folder_.filePath(file);
        QVERIFY(Drop(Urls({path, folder_.filePath("second.txt")}), PointOf(onto)));
        QCOMPARE(Text("Edit1"), source.isEmpty() ? "<Quelldatei>" : folder_.filePath(source));
        QCOMPARE(Text("Edit2"), folder_.filePath(target));
        // The dialog offers the dropped name next time, as after a confirmation.
        TFileDialogScript script;
        script.Cancel();
        Click(source.isEmpty() ? "Button2" : "Button1");
        QCOMPARE(QString::fromStdString(script.Requests().back().FileName),
                 source.isEmpty() ? folder_.filePath(target) : path);
        QCOMPARE(Text("Edit2"), folder_.filePath(target));
    }

    void DropOfNoLocalFileIsRefused_data() {
        QTest::addColumn<QString>("onto");
        QTest::addColumn<QString>("what");
        QTest::newRow("folder onto Edit1") << "Edit1"
                                           << "folder";
        QTest::newRow("folder onto Edit2") << "Edit2"
                                           << "folder";
        QTest::newRow("folder first, then a file") << "window"
                                                   << "folder and file";
        QTest::newRow("web address") << "Button1"
                                     << "web";
        QTest::newRow("text onto a button") << "Button2"
                                            << "text";
    }
    void DropOfNoLocalFileIsRefused() {
        QFETCH(QString, onto);
        QFETCH(QString, what);
        const QString file = folder_.filePath("P01.html");
        QMimeData* data = nullptr;
        if (what == "folder") {
            data = Urls({folder_.path()});
        } else if (what == "folder and file") {
            data = Urls({folder_.path(), file});
        } else if (what == "web") {
            data = new QMimeData;
            data->setUrls({QUrl("https://example.org/P01.html")});
        } else {
            data = new QMimeData;
            data->setText(file);
        }
        QVERIFY(!Drop(data, PointOf(onto)));
        QCOMPARE(Text("Edit1"), "<Quelldatei>");
        QCOMPARE(Text("Edit2"), "<Zieldatei>");
    }

    // Text that is no file keeps going where an edit puts dropped text.
    void TextDroppedOntoAnEditIsInserted() {
        auto* data = new QMimeData;
        data->setText("Quelle");
        QVERIFY(Drop(data, PointOf("Edit1")));
        QVERIFY2(Text("Edit1").contains("Quelle"), qPrintable(Text("Edit1")));
    }

    void RealOpenDialogFillsBothFields() {
        const QString record = QDir::cleanPath(kRecords + "/AF032047.html");
        QString dialogName;
        TModalCloser closer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            dialogName = dialog->objectName();
            auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(nameField != nullptr);
            nameField->setText(record);
            QTest::keyClick(nameField, Qt::Key_Return);
        });
        Click("Button1");
        QVERIFY(closer.Done());
        QCOMPARE(dialogName, "OpenDialog1");
        QCOMPARE(Text("Edit1"), record);
        QCOMPARE(Text("Edit2"), QDir::cleanPath(kRecords + "/AF032047.ptn"));
    }

  private:
    void Click(const char* button) {
        QTest::mouseClick(FindControl(*form_, button), Qt::LeftButton);
    }
    // Replaces a field's text by key presses, as a user would.
    void TypeInto(const char* name, const QString& text) {
        auto* edit = FindControl<QLineEdit>(*form_, name);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }
    QString Text(const char* name) const { return FindControl<QLineEdit>(*form_, name)->text(); }
    // The middle of a control in the window, or the spot of the window where there is none.
    QPoint PointOf(const QString& onto) const {
        if (onto == "window") return kBareSpot;
        return FindControl(*form_, onto.toUtf8())->geometry().center();
    }
    static QMimeData* Urls(const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data->setUrls(urls);
        // File managers offer the names as text too, which an edit would insert.
        data->setText(QUrl::toStringList(urls).join('\n'));
        return data;
    }
    // Drags `data` over the window to `point` and drops it there, through the window as the
    // desktop delivers a drag; returns whether the window took the drop.
    bool Drop(QMimeData* data, QPoint point) {
        const std::unique_ptr<QMimeData> owner(data);
        QWindow* window = form_->Widget()->windowHandle();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent drop(point, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    std::unique_ptr<TForm1> form_;
    QTemporaryDir folder_;
    QString previousFolder_;
};

RAVELIND_GUI_TEST_MAIN(Unit1ActionsTest)
#include "Unit1ActionsTest.moc"
