/*
 * Turns a few skin colours into a complete application look. PlayerLook takes two colours from
 * skin pixels and derives the palette by lightening and darkening. PlayerStyle keeps a copy,
 * paints button panels, menu panels and tooltips itself and leaves the other primitives to Fusion.
 * InstallPlayerLook sets the style first, then the application palette, then the separate menu and
 * tooltip palettes.
 */
#include "ui/style/player_style.h"

#include "state/skinlayout.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace velkari {

namespace {

// valid() is false for a null image and for a point outside it, so a missing or smaller skin
// yields the fallback.
QColor pixelOr(const QImage& skin, skin::SkinPoint p, const QColor& fallback)
{
    return skin.valid(p.x, p.y) ? skin.pixelColor(p.x, p.y) : fallback;
}

// Light texts on the dark surfaces: the face's legends.
const QColor kLegend(226, 230, 236);
const QColor kOutline(20, 21, 24);

} // namespace

PlayerLook PlayerLook::fromSkin(const QImage& skin)
{
    // Starts from the member defaults, which double as the fallbacks below; ink is not read from
    // the skin and keeps its default.
    PlayerLook look;
    look.dialog = pixelOr(skin, skin::kDialogColourPixel, look.dialog);
    look.glass = pixelOr(skin, skin::kMessageBackgroundPixel, look.glass);
    return look;
}

QColor PlayerLook::well() const
{
    // darker(230) divides the HSV value by 2.3: the default dialog colour's 105 becomes about 45.
    return dialog.darker(230);
}

QPalette PlayerLook::palette() const
{
    QPalette p;
    const QColor muted = dialog.lighter(160);
    p.setColor(QPalette::Window, dialog);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, well());
    p.setColor(QPalette::AlternateBase, well().lighter(125));
    p.setColor(QPalette::Text, kLegend);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, dialog.lighter(112));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, glass);
    p.setColor(QPalette::Highlight, glass);
    p.setColor(QPalette::HighlightedText, ink);
    p.setColor(QPalette::ToolTipBase, glass);
    p.setColor(QPalette::ToolTipText, ink);
    p.setColor(QPalette::Link, glass.lighter(115));
    p.setColor(QPalette::LinkVisited, glass);
    p.setColor(QPalette::Light, dialog.lighter(150));
    p.setColor(QPalette::Midlight, dialog.lighter(125));
    p.setColor(QPalette::Mid, dialog.darker(130));
    p.setColor(QPalette::Dark, dialog.darker(170));
    p.setColor(QPalette::Shadow, kOutline);
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled shades must come after the general roles or they would be overwritten.
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Base, dialog.darker(150));
    p.setColor(QPalette::Disabled, QPalette::Highlight, dialog.lighter(130));
    return p;
}

// QProxyStyle takes ownership of the Fusion style it is given.
PlayerStyle::PlayerStyle(const PlayerLook& look)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_look(look)
{
}

void PlayerStyle::drawKey(const QStyleOption* option, QPainter* painter) const
{
    const bool enabled = option->state & State_Enabled;
    // State_On counts as down, so a checked toggle button keeps its pressed look and does not
    // react to hovering.
    const bool down = option->state & (State_Sunken | State_On);
    const bool hover = enabled && (option->state & State_MouseOver) && !down;
    // The face's keys: lit from the top left, darker and sunk while pressed.
    QColor top = m_look.dialog.lighter(enabled ? 118 : 104);
    QColor bottom = m_look.dialog.darker(enabled ? 140 : 115);
    if (hover) {
        top = top.lighter(114);
        bottom = bottom.lighter(114);
    }
    // Pressing turns the gradient round, with the darker shade on top. For a dialog value of 105
    // an enabled key runs from about 124 down to 75, a pressed one from 70 up to about 91.
    if (down) {
        top = m_look.dialog.darker(150);
        bottom = m_look.dialog.darker(115);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side centres the one-pixel pen on whole pixels, keeping the
    // antialiased outline sharp and inside the rect.
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    painter->setPen(QPen(kOutline, 1));
    painter->setBrush(g);
    painter->drawRoundedRect(r, 2.5, 2.5);
    if (!down) {
        painter->setPen(QPen(top.lighter(125), 1));
        painter->drawLine(QPointF(r.left() + 2, r.top() + 1), QPointF(r.right() - 2, r.top() + 1));
    }
    painter->restore();
}

void PlayerStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
        drawKey(option, painter);
        return;
    case PE_PanelMenu:
        // Menus are the face's metal, outlined as the face is.
        painter->fillRect(option->rect, m_look.dialog);
        painter->setPen(kOutline);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, m_look.glass);
        painter->setPen(m_look.ink);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

int PlayerStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    switch (hint) {
    // One OK button everywhere: words only, never an icon on some of them.
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void InstallPlayerLook(QApplication& app, const PlayerLook& look)
{
    // Widget-drawn dialogs only: a desktop's own file dialog would not wear the look.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    app.setStyle(new PlayerStyle(look));
    QApplication::setPalette(look.palette());
    // Menus draw their items over their own base colour: the metal, with the legends.
    QPalette menu = look.palette();
    menu.setColor(QPalette::Base, look.dialog);
    menu.setColor(QPalette::Window, look.dialog);
    // The class name limits this palette to QMenu and its subclasses; other widgets keep the dark
    // Base.
    QApplication::setPalette(menu, "QMenu");
    QToolTip::setPalette(look.palette());
}

} // namespace velkari
