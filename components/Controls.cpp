// The form and its controls over Qt widgets.
#include "Controls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "Accessibility.h"
#include "QtText.h"
#include "WindowManager.h"

namespace {

int Scaled(int value, double scale) {
    return static_cast<int>(std::lround(static_cast<double>(value) * scale));
}

// The design's face first; where it is missing (it is a Windows face), faces with its metrics,
// then whatever the system takes for sans-serif.
QFont DesignFont(std::string_view name, int points, int pixelsPerInch) {
    QStringList families{ToQString(name)};
    if (name == "MS Sans Serif") {
        families << DesignFaceSubstitutes();
    }
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Points to whole pixels as Windows rounds them: 8 points are 11 pixels at 96 dpi.
    font.setPixelSize(static_cast<int>(std::lround(points * pixelsPerInch / 72.0)));
    return font;
}

// A push button that Enter presses too, as buttons of the window's platform do: on the key's
// press, once per press. Qt leaves Enter to default buttons, which a form has none of.
class TEnterPushButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
        if (!enter || others != Qt::NoModifier) {
            QPushButton::keyPressEvent(event);
            return;
        }
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
    }
};

// The name of the file a drag of names carries when it is one the form takes: the first of its
// items, a local file that is no folder; empty otherwise.
QString DroppedFileName(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty()) {
        return {};
    }
    const QUrl& first = urls.front();
    if (!first.isLocalFile() || QFileInfo(first.toLocalFile()).isDir()) {
        return {};
    }
    return first.toLocalFile();
}

// The screen's available area in its own pixels, rounded inwards: what Qt reports, where the
// window manager says nothing itself.
QRect NativeArea(const QScreen& screen) {
    const double ratio = screen.devicePixelRatio();
    const QPoint origin = screen.geometry().topLeft();
    const QRect logical = screen.availableGeometry();
    const QPoint start = logical.topLeft() - origin;
    const QPoint end = logical.bottomRight() + QPoint(1, 1) - origin;
    return {QPoint(origin.x() + static_cast<int>(std::ceil(start.x() * ratio)),
                   origin.y() + static_cast<int>(std::ceil(start.y() * ratio))),
            QPoint(origin.x() + static_cast<int>(std::floor(end.x() * ratio)) - 1,
                   origin.y() + static_cast<int>(std::floor(end.y() * ratio)) - 1)};
}

// A line edit that a screen reader hears as taking input only while it does, marked before
// anything (its name) makes Qt build what a screen reader is told of it.
QLineEdit* AnnouncedField(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    AnnounceInputOnlyWhileTaken(*edit);
    return edit;
}

}  // namespace

QStringList DesignFaceSubstitutes() { return {"Liberation Sans", "Arimo"}; }

// Takes a drag of file names for the form before any widget of it sees the drag, so that an
// edit does not insert a name as text; a drag of plain text goes on to the widget.
class TDropFileFilter : public QObject {
  public:
    explicit TDropFileFilter(TForm& form) : form_(form) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
            event->type() != QEvent::Drop) {
            return false;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData() == nullptr || !drag->mimeData()->hasUrls()) {
            return false;
        }
        const QString fileName = DroppedFileName(*drag->mimeData());
        if (fileName.isEmpty()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            auto* widget = static_cast<QWidget*>(watched);
            TControl* target = form_.ControlOf(widget->childAt(drag->position().toPoint()));
            if (target == nullptr) {
                target = form_.ControlOf(widget);
            }
            const std::string name = fileName.toStdString();
            CallHandler([&] {
                if (form_.OnDropFile) {
                    form_.OnDropFile(target, name);
                }
            });
        }
        return true;
    }

  private:
    TForm& form_;
};

TControl::TControl(std::string_view name, QWidget* widget) : name_(name), widget_(widget) {
    widget_->setObjectName(ToQString(name));
}

TControl::~TControl() = default;

void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

void TControl::LoadDesign(const TControlDesign& design, double scale) {
    widget_->setGeometry(Scaled(design.Left, scale), Scaled(design.Top, scale),
                         Scaled(design.Width, scale), Scaled(design.Height, scale));
    if (!design.AccessibleName.empty()) {
        widget_->setAccessibleName(ToQString(design.AccessibleName));
    }
}

TForm::TForm(std::string_view name)
    : dropFileFilter_(std::make_unique<TDropFileFilter>(*this)),
      widget_(std::make_unique<QWidget>()) {
    widget_->setObjectName(ToQString(name));
    // Controls that take no drops of their own leave them to the form's widget.
    widget_->setAcceptDrops(true);
    widget_->installEventFilter(dropFileFilter_.get());
    // Dialog border: fixed size, a title and a close button, nothing else.
    widget_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    widget_->setBackgroundRole(QPalette::Button);
    widget_->setAutoFillBackground(true);
    // The design is laid out left to right whatever language the Qt texts are in.
    widget_->setLayoutDirection(Qt::LeftToRight);
    // A screen reader announces the form as a window named by its caption, not as a filler.
    SetAccessibleRole(*widget_, QAccessible::Window);
}

TForm::~TForm() = default;

void TForm::Show() {
    PlaceOnScreen();
    widget_->show();
}

// The window's platform keeps a form's position in device pixels and scales only its font,
// controls and client size; Qt's positions are device-independent, so the place is worked out in
// the screen's own pixels and divided by the screen's pixel ratio last. The position is the
// frame's: Qt asks the window manager to keep the frame's outer corner where it is put
// (north-west gravity), which is exact at any ratio, where a client position would be rounded
// to the ratio's grid. A display server that places windows itself (Wayland, some window
// managers) takes it as a request.
void TForm::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        widget_->move(left_, top_);
        return;
    }
    const double ratio = screen->devicePixelRatio();
    // The origin of the screen is the same in both kinds of pixel.
    const QPoint origin = screen->geometry().topLeft();
    auto toLogical = [&](QPoint native) {
        return origin + QPoint(static_cast<int>(std::lround((native - origin).x() / ratio)),
                               static_cast<int>(std::lround((native - origin).y() / ratio)));
    };
    const QPoint designed = origin + QPoint(left_, top_);
    // Placed before it exists, the window is created with the frame's corner as its position.
    if (!widget_->testAttribute(Qt::WA_WState_Created)) {
        widget_->move(toLogical(designed));
    }
    widget_->winId();
    // Qt tells the window manager of a type only once the window exists.
    widget_->setAttribute(Qt::WA_X11NetWmWindowTypeDialog);
    const QMargins frame = FrameExtents(*widget_->windowHandle());
    const QSize outer = QSize(static_cast<int>(std::lround(widget_->width() * ratio)),
                              static_cast<int>(std::lround(widget_->height() * ratio)))
                            .grownBy(frame);
    const QRect available = WorkArea(*screen).value_or(NativeArea(*screen));
    // Moved just enough to fit, never resized; where it cannot fit, its top-left corner stays
    // within the area.
    const QPoint fitted(
        std::max(std::min(designed.x(), available.right() + 1 - outer.width()), available.left()),
        std::max(std::min(designed.y(), available.bottom() + 1 - outer.height()), available.top()));
    // The widget takes the frame's place as Qt knows the frame so far; the window's frame
    // position then keeps the frame's corner there whatever the frame turns out to be.
    widget_->move(toLogical(fitted));
    widget_->windowHandle()->setFramePosition(toLogical(fitted));
}

void TForm::LoadDesign(const TFormDesign& design) {
    const int pixelsPerInch = widget_->logicalDpiY();
    const double scale = static_cast<double>(pixelsPerInch) / design.PixelsPerInch;
    widget_->setWindowTitle(ToQString(design.Caption));
    widget_->setFont(DesignFont(design.FontName, design.FontPoints, pixelsPerInch));
    widget_->setFixedSize(Scaled(design.ClientWidth, scale), Scaled(design.ClientHeight, scale));
    left_ = design.Left;
    top_ = design.Top;

    std::vector<std::pair<int, QWidget*>> tabCycle;
    for (const TControlDesign& controlDesign : design.Controls) {
        TControl& control = FindControl(controlDesign.Name);
        control.LoadDesign(controlDesign, scale);
        if (controlDesign.TabOrder >= 0) {
            tabCycle.emplace_back(controlDesign.TabOrder, control.Widget());
        }
    }
    // Every control's own name is set by now, so a label names only those that have none.
    for (const TControlDesign& controlDesign : design.Controls) {
        if (!controlDesign.FocusControl.empty()) {
            auto* label = dynamic_cast<TLabel*>(&FindControl(controlDesign.Name));
            if (label == nullptr) {
                throw std::logic_error(std::string(controlDesign.Name) + " is no label");
            }
            label->SetFocusControl(FindControl(controlDesign.FocusControl));
        }
    }
    std::sort(tabCycle.begin(), tabCycle.end());
    for (std::size_t i = 1; i < tabCycle.size(); ++i) {
        QWidget::setTabOrder(tabCycle[i - 1].second, tabCycle[i].second);
    }
    // The first control of the cycle that takes focus has it when the window opens.
    for (const auto& [order, control] : tabCycle) {
        if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) != 0) {
            control->setFocus();
            break;
        }
    }
}

void TForm::AddControl(std::unique_ptr<TControl> control) {
    control->Widget()->installEventFilter(dropFileFilter_.get());
    controls_.push_back(std::move(control));
}

TControl* TForm::ControlOf(const QWidget* widget) const {
    for (; widget != nullptr && widget != widget_.get(); widget = widget->parentWidget()) {
        for (const auto& control : controls_) {
            if (control->Widget() == widget) {
                return control.get();
            }
        }
    }
    return nullptr;
}

TControl& TForm::FindControl(std::string_view name) const {
    const auto control =
        std::find_if(controls_.begin(), controls_.end(),
                     [&](const auto& candidate) { return candidate->Name() == name; });
    if (control == controls_.end()) {
        throw std::logic_error("the form has no control " + std::string(name));
    }
    return **control;
}

TButton::TButton(TForm& owner, std::string_view name)
    : TControl(name, new TEnterPushButton(owner.Widget())),
      button_(static_cast<QPushButton*>(Widget())) {
    // A form is no dialog: no button is pressed by Enter or Escape unless it has the focus.
    button_->setAutoDefault(false);
    QObject::connect(button_, &QPushButton::clicked, [this] { CallHandler(OnClick); });
}

void TButton::SetCaption(std::string_view caption) { button_->setText(ToQString(caption)); }

void TButton::LoadDesign(const TControlDesign& design, double scale) {
    TControl::LoadDesign(design, scale);
    SetCaption(design.Caption);
    if (design.Bold) {
        QFont font = button_->font();
        font.setBold(true);
        button_->setFont(font);
    }
}

TEdit::TEdit(TForm& owner, std::string_view name)
    : TControl(name, AnnouncedField(owner.Widget())), edit_(static_cast<QLineEdit*>(Widget())) {
    // A field takes text of any length, also a long path; Qt's default would cut it.
    edit_->setMaxLength(std::numeric_limits<int>::max());
}

std::string TEdit::Text() const { return edit_->text().toStdString(); }

void TEdit::SetText(std::string_view text) { edit_->setText(ToQString(text)); }

void TEdit::SetEnabled(bool enabled) {
    TControl::SetEnabled(enabled);
    edit_->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void TEdit::LoadDesign(const TControlDesign& design, double scale) {
    TControl::LoadDesign(design, scale);
    SetText(design.Caption);
    if (design.RightToLeftReading && QLocale().textDirection() == Qt::RightToLeft) {
        edit_->setLayoutDirection(Qt::RightToLeft);
        edit_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
}

TLabel::TLabel(TForm& owner, std::string_view name)
    : TControl(name, new QLabel(owner.Widget())), label_(static_cast<QLabel*>(Widget())) {
    label_->setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(std::string_view caption) {
    label_->setText(ToQString(caption));
    label_->adjustSize();
}

void TLabel::SetFocusControl(TControl& control) {
    label_->setBuddy(control.Widget());
    if (control.Widget()->accessibleName().isEmpty()) {
        QString name = label_->text();
        if (name.endsWith(':')) {
            name.chop(1);
        }
        control.Widget()->setAccessibleName(name);
    }
}

void TLabel::LoadDesign(const TControlDesign& design, double scale) {
    TControl::LoadDesign(design, scale);
    SetCaption(design.Caption);
}

TPanel::TPanel(TForm& owner, std::string_view name) : TControl(name, new QFrame(owner.Widget())) {
    auto* frame = static_cast<QFrame*>(Widget());
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    // Read as what it shows: a line between parts of the form, no window of its own.
    SetAccessibleRole(*frame, QAccessible::Separator);
}

TRadioButton::TRadioButton(TForm& owner, std::string_view name)
    : TControl(name, new QRadioButton(owner.Widget())),
      radioButton_(static_cast<QRadioButton*>(Widget())) {
    radioButton_->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(radioButton_, &QRadioButton::toggled, [this](bool checked) {
        radioButton_->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        if (checked) {
            CallHandler(OnClick);
        }
    });
}

void TRadioButton::SetCaption(std::string_view caption) {
    radioButton_->setText(ToQString(caption));
}

bool TRadioButton::Checked() const { return radioButton_->isChecked(); }

void TRadioButton::SetChecked(bool checked) { radioButton_->setChecked(checked); }

void TRadioButton::LoadDesign(const TControlDesign& design, double scale) {
    TControl::LoadDesign(design, scale);
    SetCaption(design.Caption);
    SetChecked(design.Checked);
}
