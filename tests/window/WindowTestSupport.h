// A fresh main window for every test, and the checks on it that several tests share.
#pragma once

#include <memory>

#include <QWidget>

#include "Unit1.h"

// Creates TForm1, shows it and waits until it is the active window.
std::unique_ptr<TForm1> ShowFreshForm1();

// The Qt widget behind the control `name` of `form`.
template <class TWidget = QWidget>
TWidget* FindControl(const TForm1& form, const char* name) {
    return form.Widget()->findChild<TWidget*>(name);
}

// Whether the caption of a button, radio button or label fits the space its style draws it in.
bool CaptionIsWhole(QWidget* control);

// The factor by which the design's pixels are scaled on this screen.
double DesignScale(const TForm1& form);

// A design length at this screen's density.
int Scaled(int designPixels, const TForm1& form);
