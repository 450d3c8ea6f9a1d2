#pragma once
// The player's own look for every stock widget: menus, file dialogs, lists, fields,
// combo and check boxes, scroll bars and message boxes wear the face's colours.
// Surfaces are the dialog colour; lists and fields are dark wells like the face's
// recesses; a selection, a hovered menu item and a tooltip are lit like the LCD
// glass with its dark ink; buttons are the face's metal keys, lighter under the
// pointer and sunk while pressed. Installed once, application-wide.

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

class QApplication;
class QImage;

namespace velkari {

// The few colours everything else is made of, read from the skin.
struct PlayerLook
{
    QColor dialog{92, 96, 105};
    QColor glass{150, 178, 156};
    QColor ink{22, 30, 28};

    static PlayerLook fromSkin(const QImage& skin);
    QPalette palette() const;
    // The darker recess of lists and fields.
    QColor well() const;
};

class PlayerStyle final : public QProxyStyle
{
public:
    explicit PlayerStyle(const PlayerLook& look);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QPalette standardPalette() const override { return m_look.palette(); }
    void polish(QPalette& palette) override { palette = m_look.palette(); }
    using QProxyStyle::polish;

private:
    void drawKey(const QStyleOption* option, QPainter* painter) const;

    PlayerLook m_look;
};

// Gives the application the look: style, palette, widget-drawn dialogs (so the
// file dialog wears it too) and unsmoothed scaling of bitmaps.
void InstallPlayerLook(QApplication& app, const PlayerLook& look);

} // namespace velkari
