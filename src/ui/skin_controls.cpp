#include "ui/skin_controls.h"

#include "ports/uiports.h"
#include "ui/skin_face.h"

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace velkari {

// --- CHotControl

CHotControl::CHotControl(int id, SkinFace& face, const FaceCursors& cursors, QWidget* parent)
    : QWidget(parent), m_id(id), m_face(face), m_cursors(cursors)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    // Tab reaches the control, a click does not take the focus from where it is.
    setFocusPolicy(Qt::TabFocus);
}

QRect CHotControl::faceRect() const
{
    return PlacedFaceRect(*this);
}

void CHotControl::Press()
{
    emit command(m_id);
}

namespace {

bool isPressKey(const QKeyEvent& e)
{
    switch (e.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

void CHotControl::keyPressEvent(QKeyEvent* e)
{
    // Anything else goes on to the window, whose own keys stay as they are.
    if (!isPressKey(*e)) {
        e->ignore();
        return;
    }
    e->accept();
    if (!e->isAutoRepeat())
        Press();
}

void CHotControl::Deactivate()
{
    m_active = false;
    m_hot = 0;
    setCursor(m_cursors.normal);
    m_pressed = false;
    m_defaultPress = false;
    m_tracking = false;
}

void CHotControl::releaseTracking()
{
    m_tracking = false;
}

void CHotControl::pointerMoved(const QPoint& p)
{
    if (!m_active)
        return;
    const bool inside = rect().contains(p);
    // A press dragged outside keeps m_tracking set with m_hot at 0; coming back sets m_hot to 1,
    // and a release there still clicks.
    if (m_tracking) {
        if (!inside) {
            pointerLeft();
            // While pressed the control keeps the pointer until the release.
            if (!m_pressed)
                releaseTracking();
        } else {
            hotStep();
        }
    } else if (inside) {
        m_tracking = true;
        hotStep();
    }
}

void CHotControl::pointerLeft()
{
    m_hot = 0;
    setCursor(m_cursors.normal);
}

void CHotControl::hotStep()
{
    m_hot = m_pressed ? 1 : 2;
    setCursor(m_cursors.hot);
}

void CHotControl::leftButtonDown(QMouseEvent*)
{
    m_pressed = true;
    m_defaultPress = pressTakesDefault();
}

void CHotControl::leftButtonUp(QMouseEvent* e)
{
    // Worked out before the flags are cleared and emitted last, so a command handler finds the
    // press already finished.
    const bool click = m_defaultPress && rect().contains(e->position().toPoint());
    m_pressed = false;
    m_defaultPress = false;
    if (!rect().contains(e->position().toPoint()))
        releaseTracking();
    if (click)
        emit command(m_id);
}

void CHotControl::mouseMoveEvent(QMouseEvent* e)
{
    pointerMoved(e->position().toPoint());
    e->accept();
}

void CHotControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        leftButtonDown(e);
    e->accept();
}

void CHotControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        leftButtonUp(e);
    e->accept();
}

void CHotControl::leaveEvent(QEvent*)
{
    // Without a press the widget hears no moves once the pointer is gone, so
    // leaving is the move outside.
    if (!m_pressed)
        pointerMoved(QPoint(-1, -1));
}

// --- CSkinButton

void CSkinButton::SetSprites(const QRect& normal, const QRect& pressed, const QRect& hover)
{
    m_normal = normal;
    m_pressedSprite = pressed;
    m_hover = hover;
}

void CSkinButton::Activate()
{
    CHotControl::Activate();
    setFocusPolicy(Qt::TabFocus);
}

void CSkinButton::Deactivate()
{
    if (hasFocus())
        focusNextChild();
    setFocusPolicy(Qt::NoFocus);
    m_active = false;
    m_hot = 0;
    // An inactive button hears no moves, so a hand left now would stay.
    setCursor(cursors().normal);
    m_pressed = false;
    m_defaultPress = false;
    if (m_tracking)
        releaseTracking();
    Redraw();
}

void CSkinButton::ResetState()
{
    m_hot = 0;
    m_pressed = false;
    m_defaultPress = false;
    if (m_tracking)
        releaseTracking();
    Redraw();
}

QRect CSkinButton::currentSprite() const
{
    // A latched button looks latched whatever the pointer does. Otherwise m_hot decides before
    // m_pressed, so a held button shows its normal sprite while the pointer is dragged off it.
    if (m_latched)
        return m_latchedSprite.isEmpty() ? m_pressedSprite : m_latchedSprite;
    if (m_hot == 0)
        return m_normal;
    return m_pressed ? m_pressedSprite : m_hover;
}

void CSkinButton::Press()
{
    if (!m_active)
        return;
    if (m_latching)
        m_latched = true;
    Redraw();
    emit command(id());
}

void CSkinButton::Redraw()
{
    if (m_normal.isEmpty())
        return;
    // The normal sprite's size sets the flushed area for every state, so a larger pressed or hover
    // sprite would not be published whole.
    const QRect dest(faceRect().topLeft(), m_normal.size());
    face().CopyFromSkin(dest.topLeft(), currentSprite());
    face().FlushRect(dest, false);
}

void CSkinButton::pointerLeft()
{
    m_hot = 0;
    Redraw();
}

void CSkinButton::hotStep()
{
    CHotControl::hotStep();
    Redraw();
}

void CSkinButton::leftButtonDown(QMouseEvent* e)
{
    CHotControl::leftButtonDown(e);
    // Only an active button goes on to the default handling, which shows it
    // pushed and later sends its command.
    if (m_active)
        Redraw();
}

void CSkinButton::leftButtonUp(QMouseEvent* e)
{
    // Must come before the base call, which clears m_pressed and may send the command. A second
    // click leaves the button latched; only a write through latched() clears it.
    if (m_pressed && m_tracking && m_latching && m_hot != 0)
        m_latched = true;
    CHotControl::leftButtonUp(e);
    Redraw();
}

void CSkinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        if (m_rightClickOpensStations)
            emit openStations();
        e->accept();
        return;
    }
    CHotControl::mousePressEvent(e);
}

// --- CSkinMenuButton

CSkinMenuButton::CSkinMenuButton(int id, SkinFace& face, const FaceCursors& cursors,
                                 QWidget* parent)
    : CSkinButton(id, face, cursors, parent),
      m_runner([](QMenu& menu, const QPoint& at) { return menu.exec(at); })
{
}

QPoint CSkinMenuButton::dropPoint() const
{
    // The sprite height is in face pixels, so it is scaled to window pixels before being mapped to
    // the screen.
    return mapToGlobal(QPoint(0, face().scale().toWindow(normalSprite().height())));
}

void CSkinMenuButton::leftButtonDown(QMouseEvent* e)
{
    CSkinButton::leftButtonDown(e);
    if (!m_active || m_menu == nullptr)
        return;
    dropMenu();
}

void CSkinMenuButton::Press()
{
    if (!pressable())
        return;
    m_pressed = true;
    m_hot = 1;
    Redraw();
    dropMenu();
}

void CSkinMenuButton::dropMenu()
{
    if (m_aboutToDrop)
        m_aboutToDrop();
    QAction* chosen = m_runner(*m_menu, dropPoint());
    // Choosing a checkable item toggles it; the owner sets the marks itself (the
    // rate menu marks the track's rating, which the choice may not change).
    if (chosen != nullptr && chosen->isCheckable())
        chosen->setChecked(!chosen->isChecked());

    // The menu took the release: finish the press here, without a click.
    if (m_pressed && m_tracking && latching() && m_hot != 0)
        latched() = true;
    m_defaultPress = false;
    releaseTracking();
    m_pressed = false;
    m_hot = 0;
    Redraw();
    if (chosen != nullptr && chosen->data().isValid())
        emit command(chosen->data().toInt());
}

// --- CSkinLink

CSkinLink::CSkinLink(int id, SkinFace& face, const FaceCursors& cursors, Browser& browser,
                     QWidget* parent)
    : CHotControl(id, face, cursors, parent), m_browser(browser)
{
}

void CSkinLink::SetAddress(const std::string& address)
{
    m_address = address;
    updateFocusPolicy();
}

void CSkinLink::Activate()
{
    CHotControl::Activate();
    updateFocusPolicy();
}

void CSkinLink::Deactivate()
{
    CHotControl::Deactivate();
    updateFocusPolicy();
}

void CSkinLink::updateFocusPolicy()
{
    // Only a link that leads somewhere is a stop: the banner while it shows, the logo.
    const bool stop = m_active && !m_address.empty();
    if (!stop && hasFocus())
        focusNextChild();
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

void CSkinLink::Press()
{
    if (!m_address.empty())
        m_browser.OpenInBrowser(m_address);
    if (m_reportClick)
        emit clickReported();
}

// Skips the base handler, so m_pressed and m_defaultPress stay false and no command follows: the
// address opens on the press, not on the release.
void CSkinLink::leftButtonDown(QMouseEvent*)
{
    // The active flag only governs hovering: an inactive link with an address
    // still opens it.
    if (!m_address.empty())
        m_browser.OpenInBrowser(m_address);
    if (m_reportClick)
        emit clickReported();
}

void CSkinLink::leftButtonUp(QMouseEvent* e)
{
    if (!rect().contains(e->position().toPoint()))
        releaseTracking();
}

// --- CSkinSlider

CSkinSlider::CSkinSlider(int id, SkinFace& face, QWidget* parent)
    : QWidget(parent), m_id(id), m_face(face)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
}

void CSkinSlider::Locate()
{
    m_track = PlacedFaceRect(*this);
}

// The left end gives m_rangeMax: with m_rangeMax 100 and travel 50, position 10 gives 100 - 10 *
// 100 / 50 = 80. The 64-bit product cannot overflow, and without travel the early return avoids
// dividing by zero.
int CSkinSlider::Value() const
{
    if (m_travel <= 0)
        return m_rangeMax;
    return static_cast<int>(m_rangeMax - static_cast<int64_t>(m_position) * m_rangeMax / m_travel);
}

// Does not call PositionChanged, so a value set from code is not reported back as a user's move.
// With range 0 to 100 and travel 50, value 0 gives 51, which Redraw clamps to 50. An empty range
// keeps the old position.
void CSkinSlider::SetValue(int v)
{
    const int64_t span = static_cast<int64_t>(m_rangeMax) - m_rangeMin;
    if (span != 0)
        m_position = static_cast<int>((static_cast<int64_t>(m_rangeMax) - v) * m_travel / span + 1);
    Redraw();
}

void CSkinSlider::Redraw()
{
    if (m_position < 0)
        m_position = 0;
    if (m_position > m_travel)
        m_position = std::max(m_travel, 0);
    m_face.RestoreFromSkin(m_track);
    const QPoint at(m_track.left() + m_position, m_track.top());
    m_face.CopyFromSkin(at, m_knob);
    if (!isEnabled()) {
        // Nothing to control: the knob fades into its track.
        QPainter p(&m_face.backBuffer());
        p.setOpacity(0.65);
        p.drawImage(QRect(at, m_knob.size()), m_face.skinImage(), QRect(at, m_knob.size()));
    }
    m_face.FlushRect(m_track, false);
    if (m_position != m_toldPosition && QAccessible::isActive()) {
        m_toldPosition = m_position;
        QAccessibleValueChangeEvent moved(this, m_position);
        QAccessible::updateAccessibility(&moved);
    }
}

void CSkinSlider::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !m_knob.isEmpty())
        Redraw();
}

void CSkinSlider::PositionChanged()
{
    if (m_changed)
        m_changed();
}

void CSkinSlider::moveTo(const QPointF& at)
{
    // Points off the control are ignored: a fast drag past an end leaves the knob
    // where the last point inside put it.
    const QPoint p = m_face.scale().toFace(at);
    if (!QRect(QPoint(0, 0), m_track.size()).contains(p))
        return;
    // Centres the knob on the pointer. With a knob 12 wide, a point at x 3 gives -3, which Redraw
    // raises to 0 before PositionChanged runs.
    m_position = p.x() - m_knob.width() / 2;
    Redraw();
    PositionChanged();
}

void CSkinSlider::MoveKnobTo(int position)
{
    if (!isEnabled() || m_travel <= 0)
        return;
    const int to = std::clamp(position, 0, m_travel);
    if (to == m_position)
        return;
    m_position = to;
    Redraw();
    PositionChanged();
}

void CSkinSlider::MoveKnobBy(int pixels)
{
    MoveKnobTo(std::clamp(m_position, 0, std::max(m_travel, 0)) + pixels);
}

void CSkinSlider::keyPressEvent(QKeyEvent* e)
{
    // The knob's pixels are its steps; a page is a tenth of the track.
    const int page = std::max(1, m_travel / 10);
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        MoveKnobBy(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        MoveKnobBy(1);
        break;
    case Qt::Key_PageDown:
        MoveKnobBy(-page);
        break;
    case Qt::Key_PageUp:
        MoveKnobBy(page);
        break;
    case Qt::Key_Home:
        MoveKnobTo(0);
        break;
    case Qt::Key_End:
        MoveKnobTo(m_travel);
        break;
    default:
        e->ignore();
        return;
    }
    e->accept();
}

void CSkinSlider::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        moveTo(e->position());
    }
    e->accept();
}

void CSkinSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging)
        moveTo(e->position());
    e->accept();
}

void CSkinSlider::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = false;
        Redraw();
    }
    e->accept();
}

} // namespace velkari
