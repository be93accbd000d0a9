// The form and the controls a form is built from, with their design data (what a form
// description file holds: place, size, caption, tab order), over Qt widgets.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QStringList>

#include "Events.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TDropFileFilter;

// One control of a form's design. Places and sizes are pixels of the client area at the design's
// density; a label's size follows its caption.
struct TControlDesign {
    std::string_view Name = {};
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string_view Caption = {};         // a button's, label's or radio button's; an edit's text
    int TabOrder = -1;                     // place in the Tab cycle; -1: outside it
    bool Bold = false;                     // a font of its own, bold
    bool Checked = false;                  // radio button checked at start
    bool RightToLeftReading = false;       // right-to-left reading order where the locale reads so,
                                           // still aligned left
    std::string_view AccessibleName = {};  // what a screen reader announces, when the caption
                                           // does not say it
    std::string_view FocusControl = {};    // the control a label labels
};

// The design of a form and all its controls; the form's name is given when it is created.
struct TFormDesign {
    std::string_view Caption = {};
    int Left = 0;  // outer top-left corner, in the screen's own pixels at any density
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::string_view FontName = {};
    int FontPoints = 8;
    int PixelsPerInch = 96;  // density the design was made at
    std::span<const TControlDesign> Controls = {};
};

// The faces with the metrics of the design's "MS Sans Serif", a Windows face, in the order they
// are taken.
QStringList DesignFaceSubstitutes();

class TControl {
  public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const noexcept { return name_; }
    virtual void SetEnabled(bool enabled);
    // The Qt widget behind the control; its objectName is Name().
    QWidget* Widget() const noexcept { return widget_; }

  protected:
    TControl(std::string_view name, QWidget* widget);

    // Applies place and size (scaled by `scale`) and whatever else of `design` concerns the kind.
    virtual void LoadDesign(const TControlDesign& design, double scale);

  private:
    friend class TForm;

    std::string name_;
    QWidget* widget_;  // owned by the form's widget
};

// A fixed-size top-level window with a dialog border: close button only.
class TForm {
  public:
    explicit TForm(std::string_view name);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    QWidget* Widget() const noexcept { return widget_.get(); }
    // Shows the form with its outer top-left corner at the design's position in the screen's
    // own pixels, moved only as far as needed to lie within the screen's available area.
    void Show();

    // Runs when a local file (not a folder) is dropped onto the form or one of its controls; of
    // several files, the first counts. Edits take no dropped file name as text.
    TDropFileEvent OnDropFile;

  protected:
    // Creates a control owned by the form; its widget is a child of the form's widget.
    template <class TControlClass>
    TControlClass* CreateControl(std::string_view name) {
        auto control = std::make_unique<TControlClass>(*this, name);
        TControlClass* result = control.get();
        AddControl(std::move(control));
        return result;
    }

    // Applies the design to the form and to the controls it names (all must exist). Qt scales
    // the whole window by the screen's device pixel ratio; what remains of a difference between
    // the logical density and the design's scales controls, client size and font here.
    // Throws std::logic_error for a control in the design that the form does not have.
    void LoadDesign(const TFormDesign& design);

  private:
    friend class TDropFileFilter;

    void AddControl(std::unique_ptr<TControl> control);
    TControl& FindControl(std::string_view name) const;
    // The control whose widget is `widget` or holds it; nullptr for the form's own widget.
    TControl* ControlOf(const QWidget* widget) const;
    void PlaceOnScreen();

    int left_ = 0;  // the design's position, in the screen's own pixels
    int top_ = 0;

    std::vector<std::unique_ptr<TControl>> controls_;
    std::unique_ptr<TDropFileFilter> dropFileFilter_;
    std::unique_ptr<QWidget> widget_;  // declared last: its children go before the controls
};

class TButton : public TControl {
  public:
    TButton(TForm& owner, std::string_view name);
    void SetCaption(std::string_view caption);
    TNotifyEvent OnClick;

  private:
    void LoadDesign(const TControlDesign& design, double scale) override;
    QPushButton* button_;
};

class TEdit : public TControl {
  public:
    TEdit(TForm& owner, std::string_view name);
    std::string Text() const;
    void SetText(std::string_view text);
    // A disabled field takes no focus either, so that a screen reader does not announce it as
    // one that does; enabled again, it is as before.
    void SetEnabled(bool enabled) override;

  private:
    void LoadDesign(const TControlDesign& design, double scale) override;
    QLineEdit* edit_;
};

// A label sizes itself to its caption, so no caption is ever clipped.
class TLabel : public TControl {
  public:
    TLabel(TForm& owner, std::string_view name);
    void SetCaption(std::string_view caption);
    // Makes the label its control's buddy. A control without an accessible name of its own is
    // then announced by the label's caption without its colon.
    void SetFocusControl(TControl& control);

  private:
    void LoadDesign(const TControlDesign& design, double scale) override;
    QLabel* label_;
};

// A panel with a raised bevel; the program uses two as divider lines.
class TPanel : public TControl {
  public:
    TPanel(TForm& owner, std::string_view name);
};

// Radio buttons of one form exclude each other. Only the checked one is a Tab stop. OnClick
// runs when the button becomes checked.
class TRadioButton : public TControl {
  public:
    TRadioButton(TForm& owner, std::string_view name);
    void SetCaption(std::string_view caption);
    bool Checked() const;
    void SetChecked(bool checked);
    TNotifyEvent OnClick;

  private:
    void LoadDesign(const TControlDesign& design, double scale) override;
    QRadioButton* radioButton_;
};
