/*
 * Keeps one editor for the whole run and creates its window on demand, both for showing it and for
 * the start-up restore.
 */
#include "ui/local/playlisttool.h"

#include "state/settingsrecord.h"

namespace velkari {

PlaylistTool::PlaylistTool(Playlist& playlist, SettingsRecord& settings, PlaylistPlayer& player,
                           const QColor& dialogColour, QWidget* parent, PlaylistDialogs* dialogs)
    : m_settings(settings), m_colour(dialogColour), m_parent(parent),
      m_qtDialogs(dialogColour, parent),
      m_editor(playlist, settings, dialogs != nullptr ? *dialogs : m_qtDialogs, player)
{
}

PlaylistTool::~PlaylistTool()
{
    // The window's destructor still calls the editor, so it has to run before the members are
    // destroyed.
    delete m_window.data();
}

CPlaylistDialog& PlaylistTool::ensureWindow()
{
    if (!m_window) {
        m_window = new CPlaylistDialog(m_editor, m_colour, m_parent);
        // Lets the Qt dialogs open over this window while it is visible.
        m_qtDialogs.setWindow(m_window.data());
    }
    return *m_window;
}

void PlaylistTool::showWindow()
{
    CPlaylistDialog& w = ensureWindow();
    w.show();
    w.raise();
    w.activateWindow();
}

void PlaylistTool::restore()
{
    if (m_settings.playlistActive == 0)
        return;
    // The window registers itself as the view, so it has to exist before the editor restores.
    ensureWindow();
    m_editor.restore();
}

} // namespace velkari
