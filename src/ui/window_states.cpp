/*
 * Switches the face's controls and the connect items between the window's states. Both are fetched
 * by id at each change through the two callbacks given to the constructor, and the results are
 * used directly, so the callbacks must return an object for each id named here.
 */
#include "ui/window_states.h"

#include "state/skinlayout.h"
#include "ui/face_text.h"
#include "ui/player_menus.h"
#include "ui/skin_link.h"
#include "ui/skin_menu_button.h"
#include "ui/skin_slider.h"

#include <QAction>
#include <QCoreApplication>

namespace velkari {

namespace {

using namespace skin;

constexpr int kTransportIds[] = {PreviousButton, StopButton, PlayButton, PauseButton, NextButton};

} // namespace

WindowStates::WindowStates(ControlOf control, ItemOf item)
    : m_control(std::move(control)), m_item(std::move(item))
{
}

void WindowStates::enter(WindowState state)
{
    m_state = state;
    switch (state) {
    case WindowState::Connected:
        enterConnected();
        return;
    case WindowState::Local:
        enterLocal();
        return;
    case WindowState::RetryWait:
        // Only the connect item changes: the face looks as it did connected.
        m_item(CmdConnect)->setEnabled(true);
        return;
    }
}

// Touches the same controls and items as enterLocal, with the opposite settings, so either state
// can be entered from any other without leftovers. A change to one usually needs its counterpart
// in the other.
void WindowStates::enterConnected()
{
    for (int id : kTransportIds)
        m_control(id)->Deactivate();
    m_control(skin::TimeReadout)->Deactivate();
    m_control(RateButton)->Activate();
    m_item(CmdConnect)->setEnabled(false);
    m_item(CmdDisconnect)->setEnabled(true);
    m_control(CoverArea)->setToolTip(faceText(QT_TRANSLATE_NOOP("Face", "Buy CD")));
    // An empty text removes the counting hint that enterLocal sets.
    m_control(skin::TimeReadout)->setToolTip(QString());
}

void WindowStates::enterLocal()
{
    for (int id : kTransportIds)
        m_control(id)->Activate();
    m_control(skin::TimeReadout)->Activate();
    m_control(RateButton)->Deactivate();
    m_item(CmdConnect)->setEnabled(true);
    m_item(CmdDisconnect)->setEnabled(false);
    m_control(CoverArea)->setToolTip(faceText(QT_TRANSLATE_NOOP("Face", "Connect to Velkari")));
    m_control(skin::TimeReadout)->setToolTip(faceText(QT_TRANSLATE_NOOP("Face", "Count Up/Down")));
}

} // namespace velkari
