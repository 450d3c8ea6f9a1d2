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

namespace velkari {

// screens: the screens' available areas; primary: the primary one's.
QPoint WindowPlacement(std::optional<QPoint> last, QSize size, const QList<QRect>& screens,
                       const QRect& primary);

} // namespace velkari
