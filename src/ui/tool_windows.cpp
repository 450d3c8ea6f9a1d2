/*
 * Forwards each request for a window to the object or function that runs it, handing over what
 * m_parts holds. Those parts are mostly references, so the windows work on the program's live
 * objects, with the player window as parent where one is passed.
 */
#include "ui/tool_windows.h"

#include "playback/decoder.h"
#include "ui/account/preferences_dialog.h"
#include "ui/local/playlisttool.h"
#include "ui/playback/equalizer_window.h"
#include "ui/player_window.h"
#include "ui/stations/stations_window.h"

namespace velkari {

void PlayerToolWindows::ShowPlaylistWindow()
{
    m_parts.playlist.showWindow();
}

void PlayerToolWindows::PlaylistSavePrompt()
{
    m_parts.playlist.SavePrompt();
}

void PlayerToolWindows::PlaylistKeepUnasked()
{
    m_parts.playlist.keepUnasked(m_parts.keptPlaylistFile);
}

void PlayerToolWindows::RunEqualizerWindow()
{
    // The qualification is needed: unqualified, the name would find this member function, which
    // hides the free one.
    velkari::RunEqualizerWindow(m_parts.decoder.ControlHandle(), &m_parts.decoder,
                                m_parts.dialogColour, &m_parts.window);
}

void PlayerToolWindows::RunStationsWindow()
{
    m_parts.stationsWindow.RunStationsWindow(m_parts.stations, &m_parts.window);
}

void PlayerToolWindows::RunOptions()
{
    playerdialog& window = m_parts.window;
    PreferencePorts ports{m_parts.prompts, m_parts.connection, &m_parts.sender,
                          [&window] { window.SyncStayOnTop(); }};
    // Without a reader set, high contrast counts as off; with one, it is asked afresh at each
    // opening.
    ports.highContrast = m_highContrast && m_highContrast();
    ports.setHighContrast = m_chooseHighContrast;
    if (m_replayGain) {
        ports.replayGain = m_replayGain();
        ports.setReplayGain = m_chooseReplayGain;
    }
    velkari::RunOptions(m_parts.settings, ports, m_parts.dialogColour, &window);
}

} // namespace velkari
