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
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace velkari {

class Browser;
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

// A button that drops a menu just below its drawn face when pressed; the chosen
// item's id comes out as the command.
class CSkinMenuButton : public CSkinButton
{
    Q_OBJECT
public:
    // Shows the menu at a screen point and returns the chosen action (or null).
    using MenuRunner = std::function<QAction*(QMenu&, const QPoint&)>;

    CSkinMenuButton(int id, SkinFace& face, const FaceCursors& cursors, QWidget* parent);

    void SetMenu(QMenu* menu) { m_menu = menu; }
    QMenu* menu() const { return m_menu; }
    // Runs just before any menu drops (the MyStation item's text follows the track).
    void setAboutToDrop(std::function<void()> f) { m_aboutToDrop = std::move(f); }
    void setMenuRunner(MenuRunner runner) { m_runner = std::move(runner); }
    // Where the menu drops, in screen coordinates.
    QPoint dropPoint() const;
    // Drops the menu as a press does.
    void Press() override;
    bool pressable() const override { return m_active && m_menu != nullptr; }

protected:
    void leftButtonDown(QMouseEvent* e) override;

private:
    // Runs the menu and sends the chosen item's command.
    void dropMenu();

    QMenu* m_menu = nullptr;
    std::function<void()> m_aboutToDrop;
    MenuRunner m_runner;
};

// An area that opens a web address when pressed. It sends no command; with the
// report flag set it signals the press too, address or not.
class CSkinLink : public CHotControl
{
    Q_OBJECT
public:
    CSkinLink(int id, SkinFace& face, const FaceCursors& cursors, Browser& browser,
              QWidget* parent);

    // A link with an address is a stop of the keyboard's tour of the face.
    void SetAddress(const std::string& address);
    const std::string& address() const { return m_address; }
    bool& reportClick() { return m_reportClick; }
    bool reportsClick() const { return m_reportClick; }
    // Opens the address and reports the press, as the mouse does.
    void Press() override;
    bool pressable() const override { return !m_address.empty() || m_reportClick; }
    void Activate() override;
    void Deactivate() override;

signals:
    void clickReported();

protected:
    void leftButtonDown(QMouseEvent* e) override;
    void leftButtonUp(QMouseEvent* e) override;

private:
    void updateFocusPolicy();

    Browser& m_browser;
    std::string m_address;
    bool m_reportClick = false;
};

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
