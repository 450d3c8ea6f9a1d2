#pragma once
// Where the player window goes at start: where the user left it, moved inside the
// screen that shows most of it (a screen may have gone or shrunk since), or in the
// middle of the primary screen when there is no earlier place or no screen shows
// any of it.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace velkari {

// screens: the screens' available areas; primary: the primary one's.
QPoint WindowPlacement(std::optional<QPoint> last, QSize size, const QList<QRect>& screens,
                       const QRect& primary);

// Moves the window there on the desktop's screens; nothing where the desktop
// places windows itself (Wayland). `size` is the window's without the drawer.
void PlaceOnScreen(QWidget& window, QSize size, std::optional<QPoint> last);
// The window's top left corner on the desktop, or nothing where the desktop does
// not tell (Wayland) or the window was never placed.
std::optional<QPoint> ScreenPlacement(const QWidget& window);
// Topmost or normal band, without moving or hiding the window.
void SetStaysOnTop(QWidget& window, bool on);
// A new height keeping the top left corner: some window managers put a resized
// window that never asked for a place at (0,0).
void ResizeInPlace(QWidget& window, QSize size);

} // namespace velkari
