#pragma once
// What the playlist window's commands do to the playlist, without the window: the
// window forwards each button, the double-click and its Exit and Escape here, and
// implements PlaylistView so the editor can show the list and the buttons' states.
//
// User-interface thread only. The editor keeps references to everything it is
// handed; the view may be attached later (the window is made when first needed).

#include "local/backgroundtags.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

class Playlist;
class PlaybackControl;
struct SettingsRecord;

class PlaylistView
{
public:
    virtual ~PlaylistView() = default;
    // Empties the list box and adds one line per entry; the selection is gone.
    virtual void setLines(const std::vector<std::string>& lines) = 0;
    // The selected rows in ascending order.
    virtual std::vector<int> selectedRows() const = 0;
    // The selection's anchor (the row last clicked); nullopt with no selection.
    virtual std::optional<int> anchorRow() const = 0;
    virtual void selectOnly(int row) = 0;
    virtual void setButtonStates(bool deleteEnabled, bool upEnabled, bool downEnabled) = 0;
    // Marks the row of the entry that plays (-1 or a row outside the list: none).
    virtual void markPlaying(int /*row*/) {}
    // Replaces one row's text, keeping the selection.
    virtual void setLine(int /*row*/, const std::string& /*text*/) {}
};

// The file choosers and the save question. Production shows modal dialogs.
class PlaylistDialogs
{
public:
    virtual ~PlaylistDialogs() = default;
    // An existing .m3u file, or nothing when cancelled.
    virtual std::optional<std::string> choosePlaylistToOpen() = 0;
    // The MPEG files chosen, in the dialog's order; empty when cancelled.
    virtual std::vector<std::string> chooseFilesToAdd() = 0;
    // Where to save, starting at `initialName`; nothing when cancelled.
    virtual std::optional<std::string> choosePlaylistToSave(const std::string& initialName) = 0;
    // "Do you want to save your playlist?": true for Yes.
    virtual bool askSavePlaylist() = 0;
};

// How the playlist starts its entries.
class PlaylistPlayer
{
public:
    virtual ~PlaylistPlayer() = default;
    // A double-clicked entry; false only for an index outside the list (after the
    // player said "Bad playlist.").
    virtual bool startPlaylistEntry(int index) = 0;
    virtual void NextEntry(bool play) = 0;
    // Slides the lid off the transport buttons.
    virtual void openLid() = 0;
};

// PlaylistPlayer on playback control and the player window's lid.
class ControlPlaylistPlayer final : public PlaylistPlayer
{
public:
    ControlPlaylistPlayer(PlaybackControl& playback, std::function<void()> openLid)
        : m_playback(playback), m_openLid(std::move(openLid))
    {
    }
    bool startPlaylistEntry(int index) override;
    void NextEntry(bool play) override;
    void openLid() override;

private:
    PlaybackControl& m_playback;
    std::function<void()> m_openLid;
};

class PlaylistEditor
{
public:
    // `random` gives 0..32767 for the shuffle; the C library's rand when empty.
    PlaylistEditor(Playlist& playlist, SettingsRecord& settings, PlaylistDialogs& dialogs,
                   PlaylistPlayer& player, std::function<int()> random = {});

    // Shows the list at once; null detaches.
    void setView(PlaylistView* view);

    // At start-up, before connecting: reloads the playlist file when the playlist
    // was active at the last exit, and opens its first entry without playing
    // unless the player connects at start.
    void restore();

    void openPlaylist();
    void addFiles();
    // The same two without their file choosers, for files named on the command
    // line: the list shows them at once. loadPlaylistFile reports a file it
    // cannot read and then keeps the list as it was.
    bool loadPlaylistFile(const std::string& path);
    void addPaths(const std::vector<std::string>& paths);
    void deleteSelected();
    void moveUp();
    void moveDown();
    void shuffle();
    // Save Playlist...: asks where, then writes with error reports.
    void savePlaylistAs();
    // Asks to save when the list has unsaved changes and honours the answer.
    void SavePrompt();
    // A quit from outside (a signal, the session, the desktop's Quit) has nobody to
    // ask: unsaved changes are written to the list's file, an unnamed list to
    // fileForUnnamed, which the next start then restores.
    void keepUnasked(const std::string& fileForUnnamed);
    void startSelected();
    void updateButtons();

private:
    void refreshList();
    // Asks the row title reader for the shown entries whose tags were not read yet.
    void readRowTitles();
    void rowTitleFound(const std::string& path, const std::string& title);
    std::optional<int> singleSelection() const;

    Playlist& m_playlist;
    SettingsRecord& m_settings;
    PlaylistDialogs& m_dialogs;
    PlaylistPlayer& m_player;
    std::unique_ptr<BackgroundTagReader> m_rowTitles; // made when a view first shows the list
    std::function<int()> m_random;
    PlaylistView* m_view = nullptr;
};

} // namespace velkari
