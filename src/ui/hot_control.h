#pragma once
// The face's controls. Each is a transparent child widget of the player window
// that takes the mouse; what the user sees is drawn into the face's back buffer
// from the skin and published with FlushRect. A control's position on the face
// is the face rectangle it was placed at (see face_scale.h).
//
// Mouse handling keeps the designed state flags (pressed, tracking, hot, active)
// because other code and the drawing read them: hot is 0 away from the pointer,
// 1 under the pointer while pressed, 2 under the pointer otherwise.

#include <QCursor>
#include <QRect>
#include <QWidget>

namespace velkari {

class SkinFace;

struct FaceCursors
{
    QCursor hot{Qt::PointingHandCursor};
    QCursor normal{Qt::ArrowCursor};
};

// Hot tracking, the implicit capture and the cursors. Draws nothing. A press and
// release inside sends the control's command, whether active or not.
class CHotControl : public QWidget
{
    Q_OBJECT
public:
    CHotControl(int id, SkinFace& face, const FaceCursors& cursors, QWidget* parent);

    int id() const { return m_id; }
    // Hover tracking on (and, for buttons, clicks). Nothing is redrawn.
    virtual void Activate() { m_active = true; }
    virtual void Deactivate();

    bool pressed() const { return m_pressed; }
    bool tracking() const { return m_tracking; }
    int hot() const { return m_hot; }
    bool active() const { return m_active; }

    // Where the control sits on the face.
    QRect faceRect() const;

    // What a click does, for the keyboard (Space, Enter) and assistive technology:
    // the command, whatever the active flag says (the time readout clicks while
    // inactive). Buttons refine it.
    virtual void Press();
    // Whether Press would do anything now (assistive technology shows the rest as
    // unavailable).
    virtual bool pressable() const { return true; }

signals:
    void command(int id);

protected:
    // The move rule with the pointer at p; a point outside the control is "left".
    virtual void pointerMoved(const QPoint& p);
    virtual void pointerLeft();
    virtual void hotStep();
    // Whether a left press goes on to the default handling that later clicks.
    virtual bool pressTakesDefault() const { return true; }
    virtual void leftButtonDown(QMouseEvent* e);
    virtual void leftButtonUp(QMouseEvent* e);

    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override {}

    void releaseTracking();
    SkinFace& face() { return m_face; }
    const SkinFace& face() const { return m_face; }
    const FaceCursors& cursors() const { return m_cursors; }

    int m_hot = 0;
    bool m_pressed = false;
    bool m_tracking = false;
    bool m_active = true;
    // The press reached the default handling, so a release inside clicks.
    bool m_defaultPress = false;

private:
    int m_id;
    SkinFace& m_face;
    const FaceCursors& m_cursors;
};

} // namespace velkari
