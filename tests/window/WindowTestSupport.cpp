// Shared set-up and checks of the window tests.
#include "WindowTestSupport.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

std::unique_ptr<TForm1> ShowFreshForm1() {
    auto form = std::make_unique<TForm1>();
    form->Show();
    if (!QTest::qWaitForWindowActive(form->Widget())) {
        return nullptr;
    }
    return form;
}

bool CaptionIsWhole(QWidget* control) {
    const QFontMetrics metrics(control->font());
    QRect space = control->contentsRect();
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        caption = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        caption = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = caption;
        const auto element = qobject_cast<QRadioButton*>(control) != nullptr
                                 ? QStyle::SE_RadioButtonContents
                                 : QStyle::SE_PushButtonContents;
        space = control->style()->subElementRect(element, &option, control);
    }
    return metrics.horizontalAdvance(caption) <= space.width() &&
           metrics.height() <= space.height();
}

double DesignScale(const TForm1& form) { return form.Widget()->logicalDpiY() / 96.0; }

int Scaled(int designPixels, const TForm1& form) {
    return static_cast<int>(std::lround(designPixels * DesignScale(form)));
}
