/*
 * Turns a key into an action in two steps, without keeping state. FilterKey decides whether the
 * key is consumed and which command it means; KeyActionOf then maps that command to a menu command
 * or a seek.
 */
#include "ui/key_commands.h"

#include "ui/player_menus.h"

#include <Qt>

namespace velkari {

KeyDecision FilterKey(int qtKey, bool control)
{
    switch (qtKey) {
    case Qt::Key_C:
        return {true, control ? KeyCommand::Connect : KeyCommand::None};
    case Qt::Key_D:
        return {true, control ? KeyCommand::Disconnect : KeyCommand::None};
    case Qt::Key_L:
        return {true, KeyCommand::OpenUrl};
    case Qt::Key_O:
        return {true, KeyCommand::OpenFile};
    case Qt::Key_Q:
        return {true, control ? KeyCommand::Exit : KeyCommand::None};
    case Qt::Key_S:
        return {true, KeyCommand::Stations};
    case Qt::Key_Left:
        // With Control the arrows are still consumed, but seek nothing.
        return {true, control ? KeyCommand::None : KeyCommand::SeekBack};
    case Qt::Key_Right:
        return {true, control ? KeyCommand::None : KeyCommand::SeekForward};
    default:
        // Not consumed, so other keys are left to the controls.
        return {};
    }
}

KeyAction KeyActionOf(KeyCommand command)
{
    switch (command) {
    case KeyCommand::None:
        return {};
    case KeyCommand::Connect:
        return {CmdConnect, true};
    case KeyCommand::Disconnect:
        return {CmdDisconnect, true};
    case KeyCommand::OpenUrl:
        return {CmdOpenUrl};
    case KeyCommand::OpenFile:
        return {CmdOpenFile};
    case KeyCommand::Exit:
        return {CmdExit};
    case KeyCommand::Stations:
        return {CmdStations};
    case KeyCommand::SeekBack:
        // Command 0 with a non-zero seekSeconds marks a seek: Left gives -5, Right 5.
        return {0, false, -kSeekStepSeconds};
    case KeyCommand::SeekForward:
        return {0, false, kSeekStepSeconds};
    }
    return {};
}

} // namespace velkari
