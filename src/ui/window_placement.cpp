/*
 * Works out where a window may stand and applies it. WindowPlacement is pure geometry on the
 * rectangles it is given; PlaceOnScreen feeds it the real screens, and ScreenPlacement reads back
 * a position that can later be passed in as last. The remaining functions change the stacking band
 * or the size of a window while keeping its place.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace velkari {

namespace {

// Inside the area as far as it goes; a window larger than the area keeps its top
// left corner (and so its drag area) on it.
QPoint keptInside(QPoint at, QSize size, const QRect& area)
{
    // QRect::right() is left + width - 1, hence the + 1: in an area 1920 wide from 0, a window 400
    // wide gets at most x = 1520. The outer max comes last so that the left edge wins when the
    // window is too wide.
    const int x = std::max(area.left(), std::min(at.x(), area.right() - size.width() + 1));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() - size.height() + 1));
    return {x, y};
}

} // namespace

QPoint WindowPlacement(std::optional<QPoint> last, QSize size, const QList<QRect>& screens,
                       const QRect& primary)
{
    const QPoint middle(primary.x() + (primary.width() - size.width()) / 2,
                        primary.y() + (primary.height() - size.height()) / 2);
    if (!last)
        return keptInside(middle, size, primary);
    const QRect window(*last, size);
    const QRect* best = nullptr;
    long long bestArea = 0;
    // Finds the screen showing the largest part; on a tie the earlier one stays. A window 400 wide
    // at x = 1800 across two 1920-wide screens side by side shows 120 columns on the first and 280
    // on the second, so it ends up at x = 1920.
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(window);
        const long long area = shown.isEmpty() ? 0 : 1LL * shown.width() * shown.height();
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (best == nullptr)
        return keptInside(middle, size, primary);
    return keptInside(*last, size, *best);
}

namespace {

bool desktopTellsPositions()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void PlaceOnScreen(QWidget& window, QSize size, std::optional<QPoint> last)
{
    if (!desktopTellsPositions())
        return;
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.push_back(s->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return;
    window.move(WindowPlacement(last, size, areas, primary->availableGeometry()));
}

std::optional<QPoint> ScreenPlacement(const QWidget& window)
{
    if (!desktopTellsPositions() || !window.testAttribute(Qt::WA_Moved))
        return std::nullopt;
    return window.pos();
}

void SetStaysOnTop(QWidget& window, bool on)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (flags == window.windowFlags())
        return;
    if (window.windowHandle() != nullptr) {
        // Changing the widget's flags would recreate and hide the window; the
        // native window changes its band in place.
        window.overrideWindowFlags(flags);
        window.windowHandle()->setFlags(flags);
    } else {
        window.setWindowFlags(flags);
    }
}

void ResizeInPlace(QWidget& window, QSize size)
{
    // Read before resizing, since the resize may shift the window. One without WA_Moved was never
    // given a place and stays where the window manager puts it.
    const QPoint at = window.pos();
    window.setFixedSize(size);
    if (window.testAttribute(Qt::WA_Moved) && window.pos() != at)
        window.move(at);
}

} // namespace velkari
