/*
 * Tests the playlist editor without a window: a real playlist and real files in a temporary
 * folder, with fakes for the view, the dialogs and the player. A test sets a selection or a dialog
 * answer, calls one editor method, and then checks the lines pushed to the view, the entries, the
 * bytes on disk and the recorded calls. The fakes keep their calls in order, so a test can tell
 * that the save question came before the file dialog. Random numbers come from a queue the test
 * fills, which makes shuffles repeatable.
 */
#include "local/playlisteditor.h"

#include "local/playlist.h"
#include "state/settingsrecord.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using Lines = std::vector<std::string>;

// Stands for the list box and keeps the one behaviour the editor must cope with: new lines wipe
// the selection and the anchor. An editor method that wants a line to stay selected has to select
// it again after the refresh.
struct FakeView final : PlaylistView
{
    void setLines(const Lines& l) override
    {
        lines = l;
        selected.clear();
        anchor.reset();
        ++refreshes;
    }
    std::vector<int> selectedRows() const override { return selected; }
    std::optional<int> anchorRow() const override { return anchor; }
    void selectOnly(int row) override
    {
        selected = {row};
        anchor = row;
    }
    void setButtonStates(bool d, bool u, bool w) override { buttons = {d, u, w}; }

    // Sets the selection as a user would, with the last row given as the anchor: {0, 2} anchors
    // row 2, and an empty list leaves no anchor. The editor is not told, so a test of the buttons
    // calls updateButtons() itself.
    void select(std::vector<int> rows)
    {
        selected = rows;
        anchor = rows.empty() ? std::nullopt : std::optional<int>(rows.back());
    }

    Lines lines;
    std::vector<int> selected;
    std::optional<int> anchor;
    // Starts as all true, so an expected row of false values can only come from a call by the
    // editor.
    std::array<bool, 3> buttons{true, true, true};
    int refreshes = 0;
};

// Records each question by name and returns the prepared answer. An empty optional means the user
// cancelled, and the save entry also records the name the dialog was opened with.
struct FakeDialogs final : PlaylistDialogs
{
    std::optional<std::string> choosePlaylistToOpen() override
    {
        calls.push_back("open");
        return openAnswer;
    }
    std::vector<std::string> chooseFilesToAdd() override
    {
        calls.push_back("add");
        return addAnswer;
    }
    std::optional<std::string> choosePlaylistToSave(const std::string& initial) override
    {
        calls.push_back("save as " + initial);
        return saveAnswer;
    }
    bool askSavePlaylist() override
    {
        calls.push_back("ask");
        return yes;
    }

    std::optional<std::string> openAnswer;
    Lines addAnswer;
    std::optional<std::string> saveAnswer;
    bool yes = false;
    Lines calls;
};

// Starting succeeds only for an index from 0 to count - 1. With the default count of 0 each start
// fails, so a test that expects success sets the count first.
struct FakePlayer final : PlaylistPlayer
{
    bool startPlaylistEntry(int index) override
    {
        calls.push_back("start " + std::to_string(index));
        return index >= 0 && index < count;
    }
    void NextEntry(bool play) override { calls.push_back(play ? "next play" : "next"); }
    void openLid() override { calls.push_back("lid"); }

    int count = 0;
    Lines calls;
};

class PlaylistEditorTest : public ::testing::Test
{
protected:
    PlaylistEditorTest()
    {
        settings.autoSavePlaylist = 1;
        // The view is declared after the editor, so it is attached in the constructor body, where
        // all members already exist.
        editor.setView(&view);
    }

    // Writes one entry per line with CRLF endings, the same form the playlist saves in. Without a
    // name, a second call overwrites the first list.m3u.
    std::string file(const Lines& entries, const std::string& name = "list.m3u")
    {
        std::string text;
        for (const std::string& e : entries)
            text += e + "\r\n";
        return dir.write(name, text);
    }
    // A playlist loaded from a file of `n` entries "/m/1.mp3" ... "/m/n.mp3".
    std::string loadNumbered(int n)
    {
        Lines entries;
        for (int i = 1; i <= n; ++i)
            entries.push_back("/m/" + std::to_string(i) + ".mp3");
        const std::string path = file(entries);
        EXPECT_TRUE(playlist.LoadPlaylist(path, true));
        editor.setView(&view);
        return path;
    }

    test::TempDir dir;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    std::string storedPlaylist;
    Playlist playlist{settings, storedPlaylist, prompts};
    FakeDialogs dialogs;
    FakePlayer player;
    std::deque<int> draws;
    // Hands out the queued numbers in order and 0 once the queue is empty, so a test that does not
    // care about the order need not fill it.
    PlaylistEditor editor{playlist, settings, dialogs, player, [this] {
                              int r = draws.empty() ? 0 : draws.front();
                              if (!draws.empty())
                                  draws.pop_front();
                              return r;
                          }};
    FakeView view;
};

TEST_F(PlaylistEditorTest, ButtonsFollowTheSelection)
{
    loadNumbered(3);
    struct Case
    {
        std::vector<int> rows;
        std::array<bool, 3> expected; // delete, up, down
    };
    // One selected line enables all three buttons even at row 0, where moving up does nothing. The
    // buttons depend on how many lines are selected, not on where they are.
    const Case cases[] = {
        {{}, {false, false, false}},
        {{0}, {true, true, true}},
        {{0, 2}, {true, false, false}},
    };
    for (const Case& c : cases) {
        view.select(c.rows);
        editor.updateButtons();
        EXPECT_EQ(view.buttons, c.expected) << c.rows.size() << " selected";
    }
    // A refresh drops the selection, so the buttons go dim with it.
    view.select({1});
    editor.shuffle();
    EXPECT_EQ(view.buttons, (std::array<bool, 3>{false, false, false}));
}

TEST_F(PlaylistEditorTest, DoubleClickStartsTheAnchorAndOpensTheLidOnlyForAGoodLine)
{
    loadNumbered(4);
    player.count = 4;
    editor.startSelected();
    EXPECT_TRUE(player.calls.empty()) << "nothing selected";

    // Two lines are selected, but only the anchor, row 2, is started.
    view.select({0, 2});
    editor.startSelected();
    EXPECT_EQ(player.calls, (Lines{"start 2", "lid"}));

    player.calls.clear();
    // Row 2 is now outside the player's range of 0 to 1, so the start fails and the lid must stay
    // shut.
    player.count = 2; // the list changed under the selection
    editor.startSelected();
    EXPECT_EQ(player.calls, Lines{"start 2"});
}

TEST_F(PlaylistEditorTest, OpenPlaylistAsksFirstThenLoadsAndTakesOver)
{
    loadNumbered(2);
    playlist.addFiles({"/new.mp3"}); // auto-saved, but with a name ...
    settings.autoSavePlaylist = 0;
    playlist.addFiles({"/unsaved.mp3"}); // ... this one is not
    dialogs.openAnswer = file({"/x.mp3", "/y.mp3"}, "other.m3u");
    // The answer No drops the unsaved entry: the calls show the question and then the open dialog,
    // with no save dialog between them.
    dialogs.yes = false;

    editor.openPlaylist();
    EXPECT_EQ(dialogs.calls, (Lines{"ask", "open"}));
    EXPECT_EQ(view.lines, (Lines{"1. x.mp3", "2. y.mp3"}));
    EXPECT_EQ(settings.playlistActive, 1);
    EXPECT_EQ(fieldText(settings.playlistFile), *dialogs.openAnswer);

    // An unreadable file: no message, the list stays, the playlist still takes over.
    settings.playlistActive = 0;
    dialogs.openAnswer = dir.file("missing.m3u");
    editor.openPlaylist();
    EXPECT_EQ(view.lines, (Lines{"1. x.mp3", "2. y.mp3"}));
    EXPECT_EQ(settings.playlistActive, 1);
    EXPECT_TRUE(prompts.messageBoxes.empty());

    // Cancelled: nothing changes.
    settings.playlistActive = 0;
    dialogs.openAnswer.reset();
    editor.openPlaylist();
    EXPECT_EQ(settings.playlistActive, 0);
}

TEST_F(PlaylistEditorTest, AddFilesSkipsDuplicatesAndAutoSaves)
{
    const std::string path = loadNumbered(2);
    // One name is already in the list and the other is empty; neither may become an entry.
    dialogs.addAnswer = {"/m/1.mp3", ""};
    const int refreshes = view.refreshes;
    editor.addFiles();
    EXPECT_FALSE(playlist.modified()) << "nothing new was added";
    EXPECT_EQ(view.refreshes, refreshes + 1) << "the list box is refreshed anyway";

    // The duplicate sits between two new files, which shows that it is skipped alone: the rest are
    // still added, at the end and in the order given.
    dialogs.addAnswer = {"/n/a.mp3", "/m/2.mp3", "/n/b.mp3"};
    editor.addFiles();
    EXPECT_EQ(view.lines, (Lines{"1. 1.mp3", "2. 2.mp3", "3. a.mp3", "4. b.mp3"}));
    EXPECT_EQ(test::TempDir::read(path), "/m/1.mp3\r\n/m/2.mp3\r\n/n/a.mp3\r\n/n/b.mp3\r\n");
    EXPECT_FALSE(playlist.modified()) << "the auto-save wrote it";
}

TEST_F(PlaylistEditorTest, DeleteRemovesEverySelectedLineAndRenumbers)
{
    const std::string path = loadNumbered(8);
    playlist.setCurrent(6);
    // The rows count from the list as it was before the edit, so 2.mp3 and 5.mp3 go. Removing row
    // 1 first and then row 4 of the shortened list would take 6.mp3 instead.
    view.select({1, 4});
    editor.deleteSelected();
    EXPECT_EQ(view.lines,
              (Lines{"1. 1.mp3", "2. 3.mp3", "3. 4.mp3", "4. 6.mp3", "5. 7.mp3", "6. 8.mp3"}));
    EXPECT_EQ(playlist.current(), 6) << "edits leave the position alone";
    EXPECT_EQ(view.buttons, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(test::TempDir::read(path),
              "/m/1.mp3\r\n/m/3.mp3\r\n/m/4.mp3\r\n/m/6.mp3\r\n/m/7.mp3\r\n/m/8.mp3\r\n");
}

TEST_F(PlaylistEditorTest, UpAndDownMoveOneLineAndKeepItSelected)
{
    const std::string path = loadNumbered(3);
    struct Case
    {
        const char* name;
        std::vector<int> rows;
        bool up;
        Lines entries;
        std::vector<int> selectedAfter;
    };
    // The cases share one playlist and build on each other, so their order matters. The first
    // three leave 1, 2, 3 as it is, the fourth makes it 2, 1, 3, and the fifth moves the last line
    // of that up to give 2, 3, 1.
    const Case cases[] = {
        {"up on the first line", {0}, true, {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}, {0}},
        {"down on the last line", {2}, false, {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}, {2}},
        {"two lines selected", {0, 1}, false, {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}, {0, 1}},
        {"down on the first line", {0}, false, {"/m/2.mp3", "/m/1.mp3", "/m/3.mp3"}, {1}},
        {"up on the last line", {2}, true, {"/m/2.mp3", "/m/3.mp3", "/m/1.mp3"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.select(c.rows);
        c.up ? editor.moveUp() : editor.moveDown();
        EXPECT_EQ(playlist.entries(), c.entries);
        EXPECT_EQ(view.selected, c.selectedAfter);
    }
    EXPECT_EQ(test::TempDir::read(path), "/m/2.mp3\r\n/m/3.mp3\r\n/m/1.mp3\r\n");
    // One line is still selected after the last move, so the buttons stay enabled although the
    // refresh cleared the selection on the way.
    EXPECT_EQ(view.buttons, (std::array<bool, 3>{true, true, true}));
}

TEST_F(PlaylistEditorTest, ShuffleWritesWithAFileAndIsOfferedAtExitWithoutAutoSave)
{
    // Unnamed list: the auto-save has nowhere to write.
    playlist.addFiles({"/a.mp3", "/b.mp3", "/c.mp3"});
    // Each draw, taken modulo the number of entries left, picks the next one and removes it. From
    // a, b, c the 2 takes c, then 0 takes a, and b remains.
    draws = {2, 0, 0};
    editor.shuffle();
    EXPECT_EQ(playlist.entries(), (Lines{"/c.mp3", "/a.mp3", "/b.mp3"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    const std::string path = loadNumbered(3);
    // 1 % 3 is 1 and takes 2.mp3, leaving 1 and 3. 32767 % 2 is 1 and takes 3.mp3, so 1.mp3 comes
    // last.
    draws = {1, 32767, 0}; // 1 % 3, then 32767 % 2
    editor.shuffle();
    EXPECT_EQ(view.lines, (Lines{"1. 2.mp3", "2. 3.mp3", "3. 1.mp3"}));
    EXPECT_EQ(test::TempDir::read(path), "/m/2.mp3\r\n/m/3.mp3\r\n/m/1.mp3\r\n");

    editor.SavePrompt();
    EXPECT_TRUE(dialogs.calls.empty()) << "saved already";

    settings.autoSavePlaylist = 0;
    // Starts from the order 2, 3, 1 left by the shuffle before: index 1 takes 3.mp3, then 2.mp3
    // and 1.mp3 follow.
    draws = {1, 0, 0};
    editor.shuffle();
    EXPECT_EQ(view.lines, (Lines{"1. 3.mp3", "2. 2.mp3", "3. 1.mp3"}));
    editor.SavePrompt();
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"ask"})) << "a new order is a change";
}

TEST_F(PlaylistEditorTest, SavePromptHonoursTheAnswer)
{
    settings.autoSavePlaylist = 0;
    playlist.addFiles({"/a.mp3"});

    dialogs.yes = false;
    editor.SavePrompt();
    EXPECT_EQ(dialogs.calls, Lines{"ask"});
    // No does not clear the change, so the next prompt asks again.
    EXPECT_TRUE(playlist.modified());

    // Yes without a file name asks where; that file is what start-up restores.
    dialogs.calls.clear();
    dialogs.yes = true;
    dialogs.saveAnswer = dir.file("mine.m3u");
    editor.SavePrompt();
    // The list has no name yet, so the save dialog opens with an empty one.
    EXPECT_EQ(dialogs.calls, (Lines{"ask", "save as "}));
    EXPECT_EQ(test::TempDir::read(*dialogs.saveAnswer), "/a.mp3\r\n");
    EXPECT_FALSE(playlist.modified());
    EXPECT_EQ(fieldText(settings.playlistFile), *dialogs.saveAnswer);

    // Yes with a file name writes there without asking where.
    dialogs.calls.clear();
    playlist.addFiles({"/b.mp3"});
    editor.SavePrompt();
    EXPECT_EQ(dialogs.calls, Lines{"ask"});
    EXPECT_EQ(test::TempDir::read(*dialogs.saveAnswer), "/a.mp3\r\n/b.mp3\r\n");
}

TEST_F(PlaylistEditorTest, KeptUnaskedAnUnnamedListGoesToThePlayersFileANamedOneToItsOwn)
{
    settings.autoSavePlaylist = 0;
    const std::string kept = dir.file("kept.m3u");
    // An unmodified list is not written at all, not even as an empty file.
    editor.keepUnasked(kept);
    EXPECT_FALSE(std::filesystem::exists(kept)) << "nothing changed, nothing written";

    playlist.addFiles({"/a.mp3", "/b.mp3"});
    editor.keepUnasked(kept);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(test::TempDir::read(kept), "/a.mp3\r\n/b.mp3\r\n");
    EXPECT_FALSE(playlist.modified());
    EXPECT_EQ(playlist.storedFile(), kept) << "what the next start restores";

    // The list now has a file of its own, so the next change must go there. The kept file still
    // holding a and b shows that it was not touched.
    const std::string path = loadNumbered(2);
    playlist.addFiles({"/c.mp3"});
    editor.keepUnasked(kept);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(test::TempDir::read(path), "/m/1.mp3\r\n/m/2.mp3\r\n/c.mp3\r\n");
    EXPECT_EQ(test::TempDir::read(kept), "/a.mp3\r\n/b.mp3\r\n");
}

TEST_F(PlaylistEditorTest, UnwritableFileIsReportedAndStaysModified)
{
    settings.autoSavePlaylist = 0;
    playlist.addFiles({"/a.mp3"});
    // A known old name shows that a failed save leaves the name in the settings alone.
    setField(settings.playlistFile, "/old.m3u");
    // The folder does not exist, so the file cannot be created.
    dialogs.saveAnswer = dir.file("no-such-folder/list.m3u");
    editor.savePlaylistAs();
    EXPECT_EQ(prompts.messageBoxes, Lines{"Unable to write playlist file."});
    EXPECT_TRUE(playlist.modified());
    EXPECT_EQ(fieldText(settings.playlistFile), "/old.m3u");

    dialogs.calls.clear();
    dialogs.saveAnswer.reset();
    editor.savePlaylistAs();
    EXPECT_EQ(dialogs.calls, Lines{"save as " + dir.file("no-such-folder/list.m3u")})
        << "the dialog starts at the current name";
    EXPECT_EQ(prompts.messageBoxes.size(), 1u) << "cancelled: nothing written";
}

TEST_F(PlaylistEditorTest, RestoreReloadsTheActivePlaylistWithoutPlaying)
{
    const std::string path = file({"/r/1.mp3", "/r/2.mp3"});
    setField(settings.playlistFile, path);

    // The settings name a readable file, but the playlist was not the active source, so nothing is
    // loaded or started.
    editor.restore();
    EXPECT_TRUE(player.calls.empty()) << "playlist was not active";
    EXPECT_TRUE(playlist.entries().empty());

    settings.playlistActive = 1;
    editor.restore();
    EXPECT_EQ(view.lines, (Lines{"1. 1.mp3", "2. 2.mp3"}));
    // "next" without "play" is NextEntry(false): the first entry is made ready but not played.
    EXPECT_EQ(player.calls, Lines{"next"});
}

TEST_F(PlaylistEditorTest, RestoreFindsALongPathAndLeavesTheDecoderToAConnection)
{
    // A folder name of 140 characters makes the whole path long, and restoring must still find the
    // file by its full name.
    const std::string folder = dir.file(std::string(140, 'f'));
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/list.m3u";
    {
        std::ofstream out(path);
        // The line starting with # is not an entry, and the relative name is resolved against the
        // playlist's own folder, giving folder + "/sub/1.mp3". Plain LF endings are read as well.
        out << "#EXTM3U\nsub/1.mp3\n";
    }
    storedPlaylist = path;
    setField(settings.playlistFile, path);
    settings.playlistActive = 1;
    // With a connection due at start, the list is still loaded and shown, but the player gets no
    // call.
    settings.autoconnect = 1;
    editor.restore();
    EXPECT_EQ(view.lines, Lines{"1. 1.mp3"});
    EXPECT_EQ(playlist.entry(0), folder + "/sub/1.mp3");
    EXPECT_TRUE(player.calls.empty()) << "connecting at start plays the service";
}

} // namespace
} // namespace velkari
