#pragma once

#include "ui/hot_control.h"

#include <QRect>
#include <string>

namespace velkari {

// A push button drawn from four skin rectangles.
class CSkinButton : public CHotControl
{
    Q_OBJECT
public:
    using CHotControl::CHotControl;

    void SetSprites(const QRect& normal, const QRect& pressed, const QRect& hover);
    QRect normalSprite() const { return m_normal; }
    QRect& latchedSprite() { return m_latchedSprite; }
    std::string& label() { return m_label; }
    bool& rightClickOpensStations() { return m_rightClickOpensStations; }
    bool& latching() { return m_latching; }
    bool& latched() { return m_latched; }
    bool isLatched() const { return m_latched; }

    // An inactive button is no stop of the keyboard's tour.
    void Activate() override;
    void Deactivate() override;
    // Back to idle, so the button does not stay lit behind a window opened by its
    // command.
    void ResetState();
    void Redraw();
    // The skin rectangle the button shows in its current state.
    QRect currentSprite() const;

    // An inactive button does nothing; a latching one latches as a click would.
    void Press() override;
    bool pressable() const override { return m_active; }

signals:
    void openStations();

protected:
    void pointerLeft() override;
    void hotStep() override;
    bool pressTakesDefault() const override { return m_active; }
    void leftButtonDown(QMouseEvent* e) override;
    void leftButtonUp(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QRect m_normal, m_pressedSprite, m_hover, m_latchedSprite;
    std::string m_label;
    bool m_rightClickOpensStations = false;
    bool m_latching = false;
    bool m_latched = false;
};

} // namespace velkari
