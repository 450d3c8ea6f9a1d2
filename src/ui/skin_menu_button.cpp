#include "ui/skin_menu_button.h"

#include "ui/skin_face.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

namespace velkari {

CSkinMenuButton::CSkinMenuButton(int id, SkinFace& face, const FaceCursors& cursors,
                                 QWidget* parent)
    : CSkinButton(id, face, cursors, parent),
      m_runner([](QMenu& menu, const QPoint& at) { return menu.exec(at); })
{
}

QPoint CSkinMenuButton::dropPoint() const
{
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

} // namespace velkari
