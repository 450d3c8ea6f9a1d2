#pragma once
// What assistive technology (a screen reader through AT-SPI) sees of the face: each
// skinned control as the push button, toggle, menu button, link or slider it looks
// like, with its name, its state and its press action; the sliders with their
// value; the display as text. Names and descriptions are the widgets' own
// (accessibleName, accessibleDescription, the tooltip), set by the window.
//
// A press from assistive technology runs after its call has been answered: what it
// opens (a menu, a dialog) must not hold the caller's request.

#include <QAccessible>

class QWidget;

namespace velkari {

// A control whose role is not the one its class suggests (the presets are radio
// buttons, the stay-on-top button a check box).
void SetAccessibleRole(QWidget& control, QAccessible::Role role);

// Installs the face's interfaces with Qt's accessibility, once per process.
void InstallFaceAccessibility();

} // namespace velkari
