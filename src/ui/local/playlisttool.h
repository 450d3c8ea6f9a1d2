#pragma once
// PlaylistTool is the one object the player keeps for the whole run: it owns the
// playlist editor and makes the playlist window, hidden, the first time it is needed.

#include "local/playlisteditor.h"
#include "ui/local/playlist_window.h"
#include "ui/local/qtplaylistdialogs.h"

#include <QColor>
#include <QPointer>
#include <string>

namespace velkari {

class PlaylistTool
{
public:
    // `parent` is the player window; the playlist window floats over it. Without
    // `dialogs` the Qt dialogs are used (tests pass ones that answer at once).
    PlaylistTool(Playlist& playlist, SettingsRecord& settings, PlaylistPlayer& player,
                 const QColor& dialogColour, QWidget* parent, PlaylistDialogs* dialogs = nullptr);
    ~PlaylistTool();

    // Makes the window when there is none yet, then shows and raises it.
    void showWindow();
    void SavePrompt() { m_editor.SavePrompt(); }
    void keepUnasked(const std::string& fileForUnnamed) { m_editor.keepUnasked(fileForUnnamed); }
    // The start-up restore; the window is made, hidden, when the playlist was active.
    void restore();

    PlaylistEditor& editor() { return m_editor; }
    // Null until first needed.
    CPlaylistDialog* window() const { return m_window.data(); }

private:
    CPlaylistDialog& ensureWindow();

    SettingsRecord& m_settings;
    QColor m_colour;
    QWidget* m_parent;
    QtPlaylistDialogs m_qtDialogs;
    PlaylistEditor m_editor;
    // The parent may delete the window first; the guard then reads null.
    QPointer<CPlaylistDialog> m_window;
};

} // namespace velkari
