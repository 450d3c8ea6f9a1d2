/*
 * Carries the playlist window's commands to Playlist and brings the view up to date afterwards. A
 * command takes rows or paths from the view or the dialogs, changes the list and then calls
 * refreshList, which refills the lines, the playing mark, the buttons and any titles still unread.
 * Refilling drops the selection, so the moves select their row again. Commands that replace the
 * list call SavePrompt first, while the old entries can still be saved. Without a view, the
 * commands that need a selection do nothing.
 */
#include "local/playlisteditor.h"

#include "local/playlist.h"
#include "playback/playbackcontrol.h"
#include "state/settingsrecord.h"

#include <cstdlib>

namespace velkari {

bool ControlPlaylistPlayer::startPlaylistEntry(int index)
{
    return m_playback.startPlaylistEntry(index);
}

void ControlPlaylistPlayer::NextEntry(bool play)
{
    m_playback.NextEntry(play);
}

void ControlPlaylistPlayer::openLid()
{
    if (m_openLid)
        m_openLid();
}

PlaylistEditor::PlaylistEditor(Playlist& playlist, SettingsRecord& settings,
                               PlaylistDialogs& dialogs, PlaylistPlayer& player,
                               std::function<int()> random)
    : m_playlist(playlist), m_settings(settings), m_dialogs(dialogs), m_player(player),
      m_random(random ? std::move(random) : [] { return std::rand(); })
{
}

void PlaylistEditor::setView(PlaylistView* view)
{
    m_view = view;
    // The listener looks at m_view on each call, so detaching the view needs no change here. It
    // captures this editor, which must therefore live as long as the playlist can report a new
    // current entry.
    m_playlist.onCurrentChanged([this] {
        if (m_view)
            m_view->markPlaying(m_playlist.current());
    });
    refreshList();
}

void PlaylistEditor::refreshList()
{
    if (m_view == nullptr)
        return;
    m_view->setLines(m_playlist.displayLines());
    m_view->markPlaying(m_playlist.current());
    // This follows setLines because the selection is gone by then, and the buttons must reflect
    // that.
    updateButtons();
    readRowTitles();
}

void PlaylistEditor::readRowTitles()
{
    std::vector<std::string> unread;
    for (int i = 0; i < m_playlist.count(); ++i) {
        const std::optional<std::string> path = m_playlist.entry(i);
        // Addresses have no tag; a title being read already is asked for once.
        if (!path || path->find("://") != std::string::npos || m_playlist.hasRowTitle(*path))
            continue;
        // The empty title marks the path as asked for, so a repeated entry or the next refresh
        // does not queue it again. Until a title arrives, displayText falls back to the file name.
        m_playlist.setRowTitle(*path, {});
        unread.push_back(*path);
    }
    if (unread.empty())
        return;
    // The reader is made on first need and kept for later batches; its results come back through
    // rowTitleFound.
    if (!m_rowTitles)
        m_rowTitles = std::make_unique<BackgroundTagReader>(
            [this](const std::string& path, const Id3Tag& tag) {
                rowTitleFound(path, RowTitleOf(tag));
            });
    m_rowTitles->read(std::move(unread));
}

void PlaylistEditor::rowTitleFound(const std::string& path, const std::string& title)
{
    // The title is kept even with no view attached, ready for the next time the list is shown.
    m_playlist.setRowTitle(path, title);
    if (m_view == nullptr || title.empty())
        return;
    // The list may have changed since the tag was asked for, so rows are found by path and not by
    // a remembered index. An entry listed twice gets both rows updated.
    for (int i = 0; i < m_playlist.count(); ++i) {
        if (m_playlist.entry(i) == path)
            m_view->setLine(i, m_playlist.displayText(i));
    }
}

void PlaylistEditor::updateButtons()
{
    if (m_view == nullptr)
        return;
    const std::size_t selected = m_view->selectedRows().size();
    // Delete works on one or more rows, while moving up or down needs exactly one.
    m_view->setButtonStates(selected >= 1, selected == 1, selected == 1);
}

// A result also proves that a view is attached, which is why moveUp and moveDown use m_view
// without testing it again.
std::optional<int> PlaylistEditor::singleSelection() const
{
    if (m_view == nullptr)
        return std::nullopt;
    const std::vector<int> rows = m_view->selectedRows();
    if (rows.size() != 1)
        return std::nullopt;
    return rows.front();
}

void PlaylistEditor::restore()
{
    if (m_settings.playlistActive == 0)
        return;
    const std::string path = m_playlist.storedFile();
    // A file that cannot be read gives no message at start-up; the list then stays as it was.
    if (!path.empty())
        m_playlist.LoadPlaylist(path, false);
    refreshList();
    // Connecting at start takes the decoder; the list waits in its window.
    if (m_settings.autoconnect == 0)
        m_player.NextEntry(false);
}

void PlaylistEditor::openPlaylist()
{
    // The question comes before the chooser, so the old list is offered for saving even if the
    // chooser is then cancelled.
    SavePrompt();
    const std::optional<std::string> path = m_dialogs.choosePlaylistToOpen();
    if (!path)
        return;
    // An unreadable file keeps the old list, but the playlist still takes over.
    m_playlist.LoadPlaylist(*path, false);
    refreshList();
    m_settings.playlistActive = 1;
}

bool PlaylistEditor::loadPlaylistFile(const std::string& path)
{
    SavePrompt();
    // Unlike openPlaylist, a failed load returns before playlistActive is set, so the playlist
    // does not take over.
    if (!m_playlist.LoadPlaylist(path, true))
        return false;
    refreshList();
    m_settings.playlistActive = 1;
    return true;
}

void PlaylistEditor::addPaths(const std::vector<std::string>& paths)
{
    m_playlist.addFiles(paths);
    refreshList();
}

void PlaylistEditor::addFiles()
{
    const std::vector<std::string> paths = m_dialogs.chooseFilesToAdd();
    if (paths.empty())
        return;
    m_playlist.addFiles(paths);
    refreshList();
}

void PlaylistEditor::deleteSelected()
{
    if (m_view == nullptr)
        return;
    const std::vector<int> rows = m_view->selectedRows();
    if (rows.empty())
        return;
    m_playlist.removeEntries(rows);
    refreshList();
}

void PlaylistEditor::moveUp()
{
    const std::optional<int> row = singleSelection();
    if (!row)
        return;
    if (const std::optional<int> moved = m_playlist.moveUp(*row)) {
        // The refresh clears the selection. Selecting the entry at its new row lets the same
        // button move it again, and the buttons are then set from that selection.
        refreshList();
        m_view->selectOnly(*moved);
        updateButtons();
    }
}

void PlaylistEditor::moveDown()
{
    const std::optional<int> row = singleSelection();
    if (!row)
        return;
    if (const std::optional<int> moved = m_playlist.moveDown(*row)) {
        refreshList();
        m_view->selectOnly(*moved);
        updateButtons();
    }
}

void PlaylistEditor::shuffle()
{
    m_playlist.shuffle(m_random);
    refreshList();
}

void PlaylistEditor::savePlaylistAs()
{
    const std::optional<std::string> path = m_dialogs.choosePlaylistToSave(m_playlist.fileName());
    if (!path || path->empty())
        return;
    // The name has to be set first, because SavePlaylist writes to the list's own file name and
    // relative entries may need rewriting for the new folder.
    m_playlist.setFileName(*path);
    // The start-up restore follows the list to its new file, so edits that
    // auto-save there are what comes back.
    if (m_playlist.SavePlaylist(true))
        m_playlist.rememberFile(*path);
}

void PlaylistEditor::SavePrompt()
{
    // An unchanged list never raises the question, as the dialog is asked only after modified() is
    // true.
    if (!m_playlist.modified() || !m_dialogs.askSavePlaylist())
        return;
    if (m_playlist.fileName().empty())
        savePlaylistAs();
    else
        m_playlist.SavePlaylist(true);
}

void PlaylistEditor::keepUnasked(const std::string& fileForUnnamed)
{
    if (!m_playlist.modified())
        return;
    // A list that has a file is saved there and fileForUnnamed is not touched.
    if (!m_playlist.fileName().empty()) {
        m_playlist.SavePlaylist(false);
        return;
    }
    if (fileForUnnamed.empty())
        return;
    m_playlist.setFileName(fileForUnnamed);
    // The path is remembered only after a successful write, so the next start is not pointed at a
    // file that was not written.
    if (m_playlist.SavePlaylist(false))
        m_playlist.rememberFile(fileForUnnamed);
}

void PlaylistEditor::startSelected()
{
    if (m_view == nullptr || m_view->selectedRows().empty())
        return;
    const std::optional<int> anchor = m_view->anchorRow();
    if (!anchor)
        return;
    // The lid opens only when the player accepted the index; a refused one leaves it as it is.
    if (m_player.startPlaylistEntry(*anchor))
        m_player.openLid();
}

} // namespace velkari
