// A line edit for screen readers, over QLineEdit's own calls.
#include "FieldAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

TFieldAccessible::TFieldAccessible(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* TFieldAccessible::Edit() const { return static_cast<QLineEdit*>(widget()); }

bool TFieldAccessible::TakesInput() const { return Edit()->isEnabled() && !Edit()->isReadOnly(); }

QAccessible::State TFieldAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = TakesInput();
    state.readOnly = !TakesInput();
    state.selectableText = true;
    return state;
}

QString TFieldAccessible::text(QAccessible::Text kind) const {
    return kind == QAccessible::Value ? Edit()->text() : QAccessibleWidget::text(kind);
}

void TFieldAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
    } else if (TakesInput()) {
        Edit()->setText(text);
    }
}

void* TFieldAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface && TakesInput()) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void TFieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && Edit()->hasSelectedText()) {
        *startOffset = Edit()->selectionStart();
        *endOffset = Edit()->selectionEnd();
    }
}

int TFieldAccessible::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

void TFieldAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TFieldAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Edit()->deselect();
}

void TFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) Edit()->setSelection(startOffset, endOffset - startOffset);
}

int TFieldAccessible::cursorPosition() const { return Edit()->cursorPosition(); }

void TFieldAccessible::setCursorPosition(int position) { Edit()->setCursorPosition(position); }

QString TFieldAccessible::text(int startOffset, int endOffset) const {
    return Edit()->text().mid(startOffset, endOffset - startOffset);
}

int TFieldAccessible::characterCount() const { return static_cast<int>(Edit()->text().size()); }

// Where the field draws the character, in screen coordinates: the text's start within the frame
// as the style lays it out, moved by the text before it.
QRect TFieldAccessible::characterRect(int offset) const {
    const QString text = Edit()->text();
    if (offset < 0 || offset >= text.size()) return {};
    QStyleOptionFrame option;
    option.initFrom(Edit());
    const QRect contents =
        Edit()->style()->subElementRect(QStyle::SE_LineEditContents, &option, Edit());
    const QFontMetrics metrics(Edit()->font());
    const QRect box(contents.left() + metrics.horizontalAdvance(text.left(offset)),
                    contents.top() + (contents.height() - metrics.height()) / 2,
                    metrics.horizontalAdvance(text.at(offset)), metrics.height());
    return {Edit()->mapToGlobal(box.topLeft()), box.size()};
}

int TFieldAccessible::offsetAtPoint(const QPoint& point) const {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
}

void TFieldAccessible::scrollToSubstring(int /*startIndex*/, int endIndex) {
    Edit()->setCursorPosition(endIndex);
}

QString TFieldAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void TFieldAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void TFieldAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void TFieldAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!TakesInput()) return;
    QString changed = Edit()->text();
    changed.replace(startOffset, endOffset - startOffset, text);
    Edit()->setText(changed);
}
