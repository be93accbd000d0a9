// Roles and hiding through a factory of accessible interfaces that Qt asks before its own.
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include "FieldAccessible.h"

namespace {

// The marks are properties of the widget, so the factory needs no list of its own.
constexpr char kRoleProperty[] = "ravelindAccessibleRole";
constexpr char kHiddenProperty[] = "ravelindAccessibleHidden";
constexpr char kFieldProperty[] = "ravelindAccessibleField";

class THiddenPicture : public QAccessibleWidget {
  public:
    explicit THiddenPicture(QWidget* picture) : QAccessibleWidget(picture, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* MarkedInterface(const QString& /*className*/, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (widget->property(kHiddenProperty).toBool()) {
        return new THiddenPicture(widget);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget);
        edit != nullptr && edit->property(kFieldProperty).toBool()) {
        return new TFieldAccessible(edit);
    }
    const QVariant role = widget->property(kRoleProperty);
    if (role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

// Qt asks the factories installed last first; once is enough for all widgets.
void InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&MarkedInterface);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    InstallFactory();
    widget.setProperty(kRoleProperty, static_cast<int>(role));
}

void AnnounceInputOnlyWhileTaken(QLineEdit& edit) {
    InstallFactory();
    edit.setProperty(kFieldProperty, true);
}

void HideDecorativePicture(QWidget& picture) {
    InstallFactory();
    picture.setProperty(kHiddenProperty, true);
}
