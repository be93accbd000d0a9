// The controls' own contracts: click dispatch into the error report, radio buttons, labels,
// edits.
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "Application.h"
#include "Controls.h"
#include "GuiTestSupport.h"

namespace {

// Tests the controls from both ends: a control is created and set through the form, then the Qt
// widget behind it is looked up by the control's name and clicked, typed into or measured. Each
// test function and data row gets a new form from init, and cleanup destroys it, so names such as
// Button1 can be used again. The form class below makes the inherited CreateControl and LoadDesign
// callable from the tests.
class TTestForm : public TForm {
  public:
    TTestForm() : TForm("TestForm") {}
    using TForm::CreateControl;
    using TForm::LoadDesign;
};

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { form_ = std::make_unique<TTestForm>(); }
    void cleanup() {
        // The form has to go first: its window is a top-level widget, and the wait below would
        // time out while it exists.
        form_.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void ClickErrorGoesToTheReportAndTheLoopGoesOn() {
        TButton* button = form_->CreateControl<TButton>("Button1");
        int clicks = 0;
        button->OnClick = [&] {
            // Only the first click throws. The second shows that the button still works after the
            // report, hence two clicks but one recorded box.
            if (++clicks == 1) {
                throw std::runtime_error("'abc' is not a valid integer value");
            }
        };
        TMessageBoxRecorder recorder;
        form_->Show();
        auto* widget = form_->Widget()->findChild<QPushButton*>("Button1");
        QVERIFY(widget != nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        QTest::mouseClick(widget, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(recorder.Boxes().size(), 1u);
        QCOMPARE(recorder.Boxes()[0].Text, "'abc' is not a valid integer value.");
        QCOMPARE(recorder.Boxes()[0].Caption, Application->Title());
        QCOMPARE(recorder.Boxes()[0].Kind, mkError);
    }

    void KeysOnAFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Both counts are totals since the start, not steps: Enter gives 1 and 1 because it clicks
        // on the press and the release adds nothing.
        QTest::addColumn<int>("clicksOnPress");
        QTest::addColumn<int>("clicksAfterRelease");
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1 << 1;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1 << 1;
        // Space clicks on the release, so the count is still 0 while the key is down.
        QTest::newRow("Space, on release")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 0 << 1;
        QTest::newRow("Ctrl+Enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 0;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << 0 << 0;
    }
    void KeysOnAFocusedButton() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, clicksOnPress);
        QFETCH(int, clicksAfterRelease);
        TButton* button = form_->CreateControl<TButton>("Button1");
        int clicks = 0;
        button->OnClick = [&] { ++clicks; };
        form_->Show();
        // A widget can hold the keyboard focus only in an active window, and activation arrives
        // later through the event loop.
        QVERIFY(QTest::qWaitForWindowActive(form_->Widget()));
        auto* widget = form_->Widget()->findChild<QPushButton*>("Button1");
        widget->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), widget);
        const auto qtKey = static_cast<Qt::Key>(key);
        QTest::keyPress(widget, qtKey, modifiers);
        QCOMPARE(clicks, clicksOnPress);
        // Holding the key down repeats the press; that presses the button no further.
        QKeyEvent repeated(QEvent::KeyPress, key, modifiers, QString(), true);
        QApplication::sendEvent(widget, &repeated);
        QCOMPARE(clicks, clicksOnPress);
        QTest::keyRelease(widget, qtKey, modifiers);
        QCOMPARE(clicks, clicksAfterRelease);
    }

    void RadioButtonsExcludeEachOtherAndClickWhenChecked() {
        TRadioButton* first = form_->CreateControl<TRadioButton>("RadioButton1");
        TRadioButton* second = form_->CreateControl<TRadioButton>("RadioButton2");
        int firstClicks = 0;
        int secondClicks = 0;
        // Set before the handlers are attached, so the counters see only what the mouse clicks
        // cause.
        first->SetChecked(true);
        first->OnClick = [&] { ++firstClicks; };
        second->OnClick = [&] { ++secondClicks; };
        form_->Show();
        auto* secondWidget = form_->Widget()->findChild<QRadioButton*>("RadioButton2");
        QTest::mouseClick(secondWidget, Qt::LeftButton);
        // Clicks a button that is already checked, which must not call the handler again:
        // secondClicks stays at 1.
        QTest::mouseClick(secondWidget, Qt::LeftButton);
        QVERIFY(!first->Checked());
        QVERIFY(second->Checked());
        // Losing the check to the other button does not count as a click.
        QCOMPARE(firstClicks, 0);
        QCOMPARE(secondClicks, 1);
    }

    void LabelSizesItselfToItsCaption() {
        TLabel* label = form_->CreateControl<TLabel>("Label1");
        label->SetCaption("Ein Text, der länger ist als gedacht");
        auto* widget = form_->Widget()->findChild<QLabel*>("Label1");
        // Measured in the label's own font, so the test does not depend on which font the system
        // supplies.
        const QFontMetrics metrics(widget->font());
        QVERIFY(widget->width() >=
                metrics.horizontalAdvance("Ein Text, der länger ist als gedacht"));
        const int longWidth = widget->width();
        label->SetCaption("kurz");
        // The label must shrink as well as grow; one that only widened would pass the check above.
        QVERIFY(widget->width() < longWidth);
    }

    // Typed and pasted text keeps its full length, as a long path needs.
    void EditTakesTextOfAnyLength() {
        TEdit* edit = form_->CreateControl<TEdit>("Edit1");
        // Longer than QLineEdit's default limit of 32767 characters, which would cut the text if
        // it were left in place.
        const std::string longText(40000, 'x');
        edit->SetText(longText);
        QCOMPARE(edit->Text().size(), longText.size());
        auto* widget = form_->Widget()->findChild<QLineEdit*>("Edit1");
        // Moves the cursor to the end without selecting, so the typed letters are appended and
        // replace nothing.
        widget->end(false);
        QTest::keyClicks(widget, "yz");
        QCOMPARE(edit->Text(), longText + "yz");
    }

    void LabelNamesItsFocusControlUnlessItHasAName() {
        // The controls have to exist before LoadDesign, which matches entries to them by name and
        // refuses an unknown one.
        form_->CreateControl<TEdit>("Edit1");
        form_->CreateControl<TEdit>("Edit2");
        form_->CreateControl<TLabel>("Label1");
        form_->CreateControl<TLabel>("Label2");
        static constexpr TControlDesign kControls[] = {
            {.Name = "Edit1"},
            {.Name = "Edit2", .AccessibleName = "Zieldatei"},
            {.Name = "Label1", .Caption = "Blocklänge:", .FocusControl = "Edit1"},
            {.Name = "Label2", .Caption = "Ziel:", .FocusControl = "Edit2"},
        };
        form_->LoadDesign({.Caption = "Test", .Controls = kControls});
        auto* edit1 = form_->Widget()->findChild<QLineEdit*>("Edit1");
        auto* edit2 = form_->Widget()->findChild<QLineEdit*>("Edit2");
        // Edit1 has no accessible name of its own, so it takes the label's caption without the
        // colon: "Blocklänge:" becomes "Blocklänge".
        QCOMPARE(edit1->accessibleName(), "Blocklänge");
        // A name given in the design wins over the caption "Ziel:".
        QCOMPARE(edit2->accessibleName(), "Zieldatei");
        // The label is tied to its control in both cases, whichever source the accessible name
        // came from.
        QCOMPARE(form_->Widget()->findChild<QLabel*>("Label1")->buddy(), edit1);
        QCOMPARE(form_->Widget()->findChild<QLabel*>("Label2")->buddy(), edit2);
    }

    void DesignNamingAMissingControlIsRefused() {
        form_->CreateControl<TButton>("Button1");
        // The form holds only Button1, so this entry matches nothing.
        static constexpr TControlDesign kControls[] = {{.Name = "Button2"}};
        const TFormDesign design{.Caption = "Test", .Controls = kControls};
        QVERIFY_THROWS_EXCEPTION(std::logic_error, form_->LoadDesign(design));
    }

  private:
    std::unique_ptr<TTestForm> form_;
};

RAVELIND_GUI_TEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
