// What a screen reader is told of widgets whose kind Qt cannot know: a window made of a plain
// widget, a divider line, a picture that only repeats what the text says.
#pragma once

#include <QAccessible>

class QLineEdit;
class QWidget;

// Announces `widget` in `role` (Window, Separator, ...) instead of what Qt takes it for.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

// Announces `edit` as a field to type into only while it takes input: disabled or read-only, it
// is read as read-only text and offers no focus and no change of its text.
void AnnounceInputOnlyWhileTaken(QLineEdit& edit);

// Leaves a picture that only repeats what the text beside it says out of what a screen reader
// reads: it is marked invisible to assistive technology, though it is drawn as before.
void HideDecorativePicture(QWidget& picture);
