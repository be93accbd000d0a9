// The main window as designed: controls, window settings, method switch, focus and Tab.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

namespace {

const QStringList kColumnMethodControls{"Edit3", "Edit4", "Edit5", "Label2", "Label3", "Label4"};

QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QString() : focus->objectName();
}

QString TextOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    return {};
}

}  // namespace

class Unit1DesignTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        form_ = ShowFreshForm1();
        QVERIFY(form_ != nullptr);
    }
    void cleanup() {
        form_.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void ControlsAsDesigned_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("design");  // a label's size is its caption's
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const char* kind, QRect design, const char* text) {
            QTest::newRow(name) << kind << design << QString::fromUtf8(text);
        };
        row("Button1", "QPushButton", {192, 32, 49, 25}, "Browse...");
        row("Edit1", "QLineEdit", {8, 32, 177, 21}, "<Quelldatei>");
        row("Button2", "QPushButton", {192, 64, 49, 25}, "Browse...");
        row("Edit2", "QLineEdit", {8, 64, 177, 21}, "<Zieldatei>");
        row("Button3", "QPushButton", {24, 312, 193, 33}, "Vorgang starten...");
        row("Panel1", "QFrame", {0, 104, 249, 2}, "");
        row("RadioButton1", "QRadioButton", {24, 128, 209, 17},
            "NCBI-optimiertes Extraktionsverfahren");
        row("RadioButton2", "QRadioButton", {24, 248, 209, 17},
            "\"intelligentes\" Extraktionsverfahren");
        row("Edit3", "QLineEdit", {192, 152, 25, 21}, "10");
        row("Edit4", "QLineEdit", {192, 176, 25, 21}, "10");
        row("Edit5", "QLineEdit", {192, 200, 25, 21}, "1");
        row("Panel2", "QFrame", {-4, 288, 249, 2}, "");
        row("Label1", "QLabel", {8, 8, 207, 13}, "Bitte geben Sie eine Quell- und Zieldatei an:");
        row("Label2", "QLabel", {40, 155, 132, 13}, "Nummerrierungseinrückung:");
        row("Label3", "QLabel", {40, 179, 56, 13}, "Blocklänge:");
        row("Label4", "QLabel", {40, 203, 72, 13}, "Blocktrennung:");
    }
    void ControlsAsDesigned() {
        QFETCH(QString, kind);
        QFETCH(QRect, design);
        QFETCH(QString, text);
        QWidget* control = FindControl(*form_, QTest::currentDataTag());
        QVERIFY(control != nullptr);
        QCOMPARE(control->metaObject()->className(), kind);
        QCOMPARE(control->pos(),
                 QPoint(Scaled(design.left(), *form_), Scaled(design.top(), *form_)));
        if (kind == "QLabel") {
            QCOMPARE(control->size(), control->sizeHint());
        } else {
            QCOMPARE(control->size(),
                     QSize(Scaled(design.width(), *form_), Scaled(design.height(), *form_)));
        }
        QCOMPARE(TextOf(control), text);
        QVERIFY(control->isEnabled());
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QVERIFY2(button->shortcut().isEmpty(), "a caption carries an access key");
        }
        QCOMPARE(control->font().bold(), control->objectName() == "Button3");
        if (kind != "QLineEdit" && !text.isEmpty()) {
            QVERIFY2(CaptionIsWhole(control), "caption clipped");
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QVERIFY(!button->isDefault() && !button->autoDefault());
        }
    }

    void WindowSettings() {
        QWidget* window = form_->Widget();
        // Qt 6 carries most of a density in the device pixel ratio and the rest in the logical
        // density; together they give the screen's.
        const double density = window->logicalDpiY() * window->devicePixelRatioF();
        if (qEnvironmentVariableIsSet("QT_FONT_DPI")) {
            QCOMPARE(density, qEnvironmentVariableIntValue("QT_FONT_DPI"));
        }
        QCOMPARE(qRound(window->width() * window->devicePixelRatioF()), qRound(245 * density / 96));
        QCOMPARE(qRound(window->height() * window->devicePixelRatioF()),
                 qRound(351 * density / 96));
        QCOMPARE(window->windowTitle(), "Ravelind");
        const QSize client(Scaled(245, *form_), Scaled(351, *form_));
        QCOMPARE(window->size(), client);
        QCOMPARE(window->minimumSize(), client);
        QCOMPARE(window->maximumSize(), client);
        // The outer top-left corner in device pixels, as the screen counts them from its own
        // corner, which on a second monitor is not 0, 0. The window goes to the primary screen.
        QCOMPARE(window->screen(), QGuiApplication::primaryScreen());
        const QStringList origin = qEnvironmentVariable("RAVELIND_SCREEN_ORIGIN", "0,0").split(',');
        const QPoint screenOrigin = window->screen()->geometry().topLeft();
        QCOMPARE(screenOrigin, QPoint(origin.value(0).toInt(), origin.value(1).toInt()));
        const QStringList position =
            qEnvironmentVariable("RAVELIND_FRAME_POSITION", "378,236").split(',');
        const QRect frame = window->frameGeometry();
        QCOMPARE(QPoint(qRound((frame.x() - screenOrigin.x()) * window->devicePixelRatioF()),
                        qRound((frame.y() - screenOrigin.y()) * window->devicePixelRatioF())),
                 QPoint(position.value(0).toInt(), position.value(1).toInt()));
        const QRect available = window->screen()->availableGeometry();
        QVERIFY(frame.left() >= available.left() && frame.top() >= available.top());
        QVERIFY(frame.right() <= available.right() || frame.width() > available.width());
        QVERIFY(frame.bottom() <= available.bottom() || frame.height() > available.height());
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->backgroundRole(), QPalette::Button);
        const QFontInfo font(window->font());
        QCOMPARE(font.family(), "Liberation Sans");
        QCOMPARE(font.pixelSize(), qRound(8 * window->logicalDpiY() / 72.0));
        SaveScreenshot(window, "window");
    }

    void ScreenReadersAnnounceWhatEachControlIsFor_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");  // the label whose buddy the control is
        QTest::newRow("Button1") << "Quelldatei wählen"
                                 << "";
        QTest::newRow("Edit1") << "Quelldatei"
                               << "";
        QTest::newRow("Button2") << "Zieldatei wählen"
                                 << "";
        QTest::newRow("Edit2") << "Zieldatei"
                               << "";
        QTest::newRow("Button3") << "Vorgang starten..."
                                 << "";
        QTest::newRow("RadioButton1") << "NCBI-optimiertes Extraktionsverfahren"
                                      << "";
        QTest::newRow("RadioButton2") << "\"intelligentes\" Extraktionsverfahren"
                                      << "";
        QTest::newRow("Edit3") << "Nummerrierungseinrückung"
                               << "Label2";
        QTest::newRow("Edit4") << "Blocklänge"
                               << "Label3";
        QTest::newRow("Edit5") << "Blocktrennung"
                               << "Label4";
    }
    void ScreenReadersAnnounceWhatEachControlIsFor() {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QWidget* control = FindControl(*form_, QTest::currentDataTag());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QStringList labelledBy;
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
            labelledBy << other->object()->objectName();
        }
        QCOMPARE(labelledBy, label.isEmpty() ? QStringList() : QStringList{label});
        if (!label.isEmpty()) {
            QCOMPARE(FindControl<QLabel>(*form_, label.toUtf8())->buddy(), control);
        }
    }

    // The window is read as a window named by its caption, the dividers as separators, not as
    // nameless windows of their own.
    void ScreenReadersReadTheWindowAndItsDividers() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_->Widget());
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), "Ravelind");
        for (const char* name : {"Panel1", "Panel2"}) {
            QAccessibleInterface* divider =
                QAccessible::queryAccessibleInterface(FindControl(*form_, name));
            QVERIFY(divider != nullptr);
            QCOMPARE(divider->role(), QAccessible::Separator);
            QCOMPARE(divider->parent()->object(), form_->Widget());
        }
    }

    void ProgramIconHas32x32PixelsIn16Colours() {
        QVERIFY(!QApplication::windowIcon().isNull());
        const QImage icon(":/MAINICON.xpm");
        QCOMPARE(icon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                colours.insert(icon.pixel(x, y));
            }
        }
        QVERIFY(colours.size() <= 16);
        QVERIFY(colours.size() > 2);
    }

    // The desktop's 16 and 48 px icons are drawn on their own pixel grid: the sheet's left and
    // bottom edges are lines of the outline colour one pixel wide with white inside, where the
    // 32-unit drawing scaled down smears them over two pale pixels.
    void ThemeIconsOfSmallSizesAreSharp_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("left");    // the sheet's left edge
        QTest::addColumn<int>("top");     // the first row of the straight edge, below the top
        QTest::addColumn<int>("bottom");  // the sheet's bottom edge
        QTest::addColumn<int>("inside");  // the last row whose pixel inside the edge is white
        QTest::newRow("16 px") << 16 << 2 << 1 << 15 << 10;
        QTest::newRow("48 px") << 48 << 8 << 4 << 44 << 43;
    }
    void ThemeIconsOfSmallSizesAreSharp() {
        QFETCH(int, size);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, inside);
        const QImage icon =
            QImage(QString("%1/%2x%2/ravelind.png").arg(RAVELIND_ICONS_DIR).arg(size))
                .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(size, size));
        const QColor outline("#1f2a36");
        for (int y = top; y <= bottom; ++y) {
            QCOMPARE(icon.pixelColor(left, y), outline);
            QCOMPARE(icon.pixelColor(left - 1, y).alpha(), 0);
            if (y <= inside) {
                QCOMPARE(icon.pixelColor(left + 1, y), QColor(Qt::white));
            }
        }
        for (int x = left; x < size - left; ++x) {
            QCOMPARE(icon.pixelColor(x, bottom), outline);
            QCOMPARE(icon.pixelColor(x, bottom - 1).alpha(), 255);
        }
    }

    void MethodSwitchGreysTheColumnParameters() {
        auto* edit3 = FindControl<QLineEdit>(*form_, "Edit3");
        edit3->selectAll();
        QTest::keyClicks(edit3, "7");
        QTest::mouseClick(FindControl(*form_, "RadioButton2"), Qt::LeftButton);
        for (const QString& name : kColumnMethodControls) {
            QVERIFY2(!FindControl(*form_, name.toUtf8())->isEnabled(), qPrintable(name));
        }
        for (const char* name : {"Edit1", "Edit2", "Label1", "Button1", "Button3"}) {
            QVERIFY2(FindControl(*form_, name)->isEnabled(), name);
        }
        QCOMPARE(TextOf(FindControl(*form_, "Edit3")), "7");
        QCOMPARE(TextOf(FindControl(*form_, "Label2")), "Nummerrierungseinrückung:");

        QTest::mouseClick(FindControl(*form_, "RadioButton1"), Qt::LeftButton);
        for (const QString& name : kColumnMethodControls) {
            QVERIFY2(FindControl(*form_, name.toUtf8())->isEnabled(), qPrintable(name));
        }
        QCOMPARE(edit3->text(), "7");
        auto* edit4 = FindControl<QLineEdit>(*form_, "Edit4");
        QTest::mouseClick(edit4, Qt::LeftButton);
        QTest::keyClick(edit4, Qt::Key_End);
        QTest::keyClicks(edit4, "5");
        QCOMPARE(edit4->text(), "105");
    }

    // The boxes and the file dialogs are in the window's face too, also where fontconfig's
    // sans-serif is another (Unit1DesignTest.dependency-fonts: only the fonts of the package's
    // dependencies, where it is Liberation Mono).
    void DialogsAndBoxesInTheWindowsFace() {
        QString boxFace;
        TModalCloser boxCloser([&](QWidget* box) {
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text() == "x") boxFace = QFontInfo(label->font()).family();
            }
            static_cast<QDialog*>(box)->reject();
        });
        Application->MessageBox("x", "Fehler", mkWarning);
        QVERIFY(boxCloser.Done());
        QString dialogFace;
        TModalCloser dialogCloser([&](QWidget* dialog) {
            dialogFace = QFontInfo(dialog->font()).family();
            static_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(FindControl(*form_, "Button1"), Qt::LeftButton);
        QVERIFY(dialogCloser.Done());
        QCOMPARE(QFontInfo(form_->Widget()->font()).family(), "Liberation Sans");
        QCOMPARE(boxFace, "Liberation Sans");
        QCOMPARE(dialogFace, "Liberation Sans");
    }

    // A screen reader hears a greyed field as read-only text that takes no focus, and the same
    // field as editable again once the column method is chosen; its text is read either way.
    void ScreenReadersHearGreyedFieldsAsReadOnly() {
        auto states = [this](const char* name) {
            const QAccessible::State state =
                QAccessible::queryAccessibleInterface(FindControl(*form_, name))->state();
            return QList<bool>{state.disabled != 0, state.editable != 0, state.readOnly != 0,
                               state.focusable != 0};
        };
        const QList<bool> greyed{true, false, true, false};
        const QList<bool> editable{false, true, false, true};
        QTest::mouseClick(FindControl(*form_, "RadioButton2"), Qt::LeftButton);
        for (const char* name : {"Edit3", "Edit4", "Edit5"}) {
            QCOMPARE(states(name), greyed);
        }
        QCOMPARE(states("Edit1"), editable);
        QAccessibleInterface* greyed3 =
            QAccessible::queryAccessibleInterface(FindControl(*form_, "Edit3"));
        QCOMPARE(greyed3->textInterface()->text(0, 2), "10");
        QCOMPARE(greyed3->editableTextInterface(), nullptr);
        QTest::mouseClick(FindControl(*form_, "RadioButton1"), Qt::LeftButton);
        for (const char* name : {"Edit3", "Edit4", "Edit5"}) {
            QCOMPARE(states(name), editable);
        }
    }

    void TabCycle_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("visits");  // focus at start, then after each Tab
        QTest::newRow("column method")
            << "RadioButton1"
            << QStringList{"Button1",      "Edit1", "Button2", "Edit2", "Button3",
                           "RadioButton1", "Edit3", "Edit4",   "Edit5", "Button1"};
        QTest::newRow("character filter")
            << "RadioButton2" << QStringList{"Button1", "Edit1",        "Button2", "Edit2",
                                             "Button3", "RadioButton2", "Button1"};
        // Chosen with the mouse, the method keeps only the checked button a tab stop, also
        // when the focus left it.
        QTest::newRow("character filter clicked")
            << "RadioButton2 clicked"
            << QStringList{"Edit1", "Button2", "Edit2", "Button3", "RadioButton2"};
    }
    void TabCycle() {
        QFETCH(QString, method);
        QFETCH(QStringList, visits);
        QCOMPARE(FocusName(), "Button1");
        if (method == "RadioButton2 clicked") {
            QTest::mouseClick(FindControl(*form_, "RadioButton2"), Qt::LeftButton);
            QTest::mouseClick(FindControl(*form_, "Edit1"), Qt::LeftButton);
            QCOMPARE(FocusName(), "Edit1");
        }
        if (method == "RadioButton2") {
            // Choosing the method by keyboard, as a user would, leaves the focus on it.
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QCOMPARE(FocusName(), "RadioButton1");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(FocusName(), "RadioButton2");
            QVERIFY(FindControl<QRadioButton>(*form_, "RadioButton2")->isChecked());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QStringList seen{FocusName()};
        for (qsizetype i = 1; i < visits.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << FocusName();
        }
        QCOMPARE(seen, visits);
    }

    void RightToLeftOnlyWhereTheLocaleReadsSo_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << false;
        QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << true;
        QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << true;
    }
    void RightToLeftOnlyWhereTheLocaleReadsSo() {
        QFETCH(QLocale, locale);
        QFETCH(bool, rightToLeft);
        const QLocale previous;
        QLocale::setDefault(locale);
        form_ = ShowFreshForm1();
        QLocale::setDefault(previous);
        QVERIFY(form_ != nullptr);
        const Qt::LayoutDirection expected = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
        for (const char* name : {"Edit1", "Edit2"}) {
            auto* edit = FindControl<QLineEdit>(*form_, name);
            QCOMPARE(edit->layoutDirection(), expected);
            QVERIFY(edit->alignment().testFlag(Qt::AlignLeft));
            QCOMPARE(edit->alignment().testFlag(Qt::AlignAbsolute), rightToLeft);
        }
        QCOMPARE(FindControl(*form_, "Edit3")->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(form_->Widget()->layoutDirection(), Qt::LeftToRight);
    }

  private:
    std::unique_ptr<TForm1> form_;
};

RAVELIND_GUI_TEST_MAIN(Unit1DesignTest)
#include "Unit1DesignTest.moc"
