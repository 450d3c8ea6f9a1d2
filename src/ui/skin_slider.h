#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

namespace velkari {

class SkinFace;

// A knob dragged along a track on the face. Position counts pixels from the
// track's left edge; Value maps it onto the range, the largest value at the left.
class CSkinSlider : public QWidget
{
    Q_OBJECT
public:
    CSkinSlider(int id, SkinFace& face, QWidget* parent);

    int id() const { return m_id; }
    // Track rectangle := the control's place on the face.
    void Locate();
    QRect track() const { return m_track; }
    QRect& knobSprite() { return m_knob; }
    int& position() { return m_position; }
    int& travel() { return m_travel; }
    int& rangeMinimum() { return m_rangeMin; }
    int& rangeMaximum() { return m_rangeMax; }
    bool dragging() const { return m_dragging; }

    int Value() const;
    void SetValue(int v);
    void Redraw();
    // Moves the knob by a number of pixels as a drag would (the keyboard's arrows
    // and assistive technology), within the track.
    void MoveKnobBy(int pixels);
    void MoveKnobTo(int position);

    // Called after the user moved the knob (the mixer fader sets the volume).
    void setPositionChanged(std::function<void()> f) { m_changed = std::move(f); }

protected:
    virtual void PositionChanged();
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override {}
    void changeEvent(QEvent* e) override;

private:
    void moveTo(const QPointF& at);

    int m_id;
    SkinFace& m_face;
    QRect m_track;
    QRect m_knob;
    bool m_dragging = false;
    int m_position = 0;
    int m_travel = 0;
    int m_rangeMin = 0;
    int m_rangeMax = 0;
    int m_toldPosition = -1; // what assistive technology last heard
    std::function<void()> m_changed;
};

} // namespace velkari
