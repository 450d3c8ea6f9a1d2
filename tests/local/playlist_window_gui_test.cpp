#include "local/playlist.h"
#include "playback/playbackcontrol.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "support/coreapp.h"
#include "support/qtapp.h"
#include "support/recordingdecoder.h"
#include "support/recordingdisplay.h"
#include "support/recordingprompts.h"
#include "support/referencepicture.h"
#include "support/scopedplayerlook.h"
#include "support/tempdir.h"
#include "ui/local/playlist_window.h"
#include "ui/local/playlisttool.h"
#include "ui/local/saveprompt_dialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using Lines = std::vector<std::string>;

struct NoService final : ServicePort
{
    void Disconnect() override {}
    void StartNextEvent() override {}
};

// Answers true for each path without opening it, so made-up entries such as "/b.mp3" can be played
// here with no file on disk.
struct AllowAll final : TagStep
{
    bool ReadId3Tag(const std::string&) override { return true; }
    void ClearLocalTags() override {}
};

// Opening and saving behave as if the user cancelled, and the save question is answered No and
// counted. Adding returns whatever the test put in `added`, which is nothing by default.
struct AnsweringDialogs final : PlaylistDialogs
{
    std::optional<std::string> choosePlaylistToOpen() override { return std::nullopt; }
    std::vector<std::string> chooseFilesToAdd() override { return added; }
    std::optional<std::string> choosePlaylistToSave(const std::string&) override
    {
        return std::nullopt;
    }
    bool askSavePlaylist() override
    {
        ++questions;
        return false;
    }
    Lines added;
    int questions = 0;
};

// The window on the real playlist and playback control, with a recording decoder.
class PlaylistWindowTest : public ::testing::Test
{
protected:
    PlaylistWindowTest()
    {
        test::qtApp();
        // Edits are written to the list's file at once, which the tests reading list.m3u rely on.
        // A test that wants unsaved changes has to switch this off first.
        settings.autoSavePlaylist = 1;
    }

    // The file name goes into the settings as well as into the playlist, because restore() works
    // from the settings. A failed ASSERT in here leaves only this helper; the test body still runs
    // on.
    void load(const std::string& text)
    {
        const std::string path = dir.write("list.m3u", text);
        setField(settings.playlistFile, path);
        ASSERT_TRUE(playlist.LoadPlaylist(path, false));
    }

    // Waits until the window is really on screen, since the click positions are taken from the
    // laid-out rows. The tool keeps one window, so a second call after a close returns the same
    // object.
    CPlaylistDialog& shown()
    {
        tool.showWindow();
        CPlaylistDialog* w = tool.window();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    void clickRow(CPlaylistDialog& w, int row, Qt::KeyboardModifiers mods = {})
    {
        QListWidget& list = w.list();
        // The event goes to the viewport, not to the list, because visualItemRect() gives viewport
        // coordinates.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, mods,
                          list.visualItemRect(list.item(row)).center());
    }

    // The order is delete, up, down, and the expected vectors in the tests follow it.
    std::vector<bool> states(CPlaylistDialog& w)
    {
        return {w.button(PlaylistDeleteButton)->isEnabled(),
                w.button(PlaylistUpButton)->isEnabled(), w.button(PlaylistDownButton)->isEnabled()};
    }

    static Lines rows(CPlaylistDialog& w)
    {
        Lines out;
        for (int i = 0; i < w.list().count(); ++i)
            out.push_back(w.list().item(i)->text().toStdString());
        return out;
    }

    test::TempDir dir;
    SettingsRecord settings{};
    ConnectionState connection;
    test::RecordingPrompts prompts;
    test::RecordingDecoder decoder;
    test::RecordingDisplay display;
    NoService service;
    AllowAll tags;
    std::string storedPlaylist;
    // Members are built from top to bottom and destroyed in reverse, so each object passed to a
    // later one must be declared above it: the playlist before the playback control, that before
    // the player, and all of them before the tool.
    Playlist playlist{settings, storedPlaylist, prompts};
    PlaybackControl playback{connection, settings,
                             PlaybackPorts{&decoder, display, service, tags, playlist, prompts}};
    int lidOpened = 0;
    ControlPlaylistPlayer player{playback, [this] { ++lidOpened; }};
    AnsweringDialogs dialogs;
    PlaylistTool tool{playlist, settings, player, QColor(92, 96, 105), nullptr, &dialogs};
};

// Rows name what the tag says the file is (read off the window's thread), the file
// name where it says nothing; the entry that plays is marked, and the mark follows
// the playlist's current entry.
TEST_F(PlaylistWindowTest, RowsShowTheTagsAndTheEntryThatPlaysIsMarked)
{
    const std::string wav = dir.file("tone.wav");
    const std::string tagged = dir.file("tagged.mp3");
    const std::string titled = dir.file("titled.flac");
    const std::string bare = dir.file("bare.mp3");
    // Makes a 0.2 second tone and encodes it three ways: with artist and title, with a title only,
    // and with no tags given. The steps are joined by &&, so the result is 0 only if each tool is
    // installed and succeeded.
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 1 '" + wav +
                           "' synth 0.2 sine 440 && lame --quiet --tt 'So What' --ta 'Miles' '" +
                           wav + "' '" + tagged + "' && flac -s -f -T TITLE=Alone -o '" + titled +
                           "' '" + wav + "' && lame --quiet '" + wav + "' '" + bare + "'")
                              .c_str()),
              0);
    load(tagged + "\n" + titled + "\n" + bare + "\n");
    CPlaylistDialog& w = shown();
    const Lines expected{"1. Miles - So What", "2. Alone", "3. bare.mp3"};
    // The rows may first appear without their tags, so the test keeps the event loop running for
    // up to ten seconds until the texts match. Comparing once right after showing would depend on
    // timing.
    EXPECT_TRUE(test::pumpUntil([&] { return rows(w) == expected; }, std::chrono::seconds(10)))
        << ::testing::PrintToString(rows(w));

    const auto marked = [&] {
        std::vector<int> out;
        for (int i = 0; i < w.list().count(); ++i) {
            if (w.list().item(i)->font().bold())
                out.push_back(i);
        }
        return out;
    };
    // Loading alone marks nothing. Setting entry 1 marks row 1, and moving on from there has to
    // clear that mark and set the one on row 2, so the list of bold rows never holds two.
    EXPECT_TRUE(marked().empty());
    playlist.setCurrent(1);
    EXPECT_EQ(marked(), std::vector<int>{1});
    playback.NextEntry(true);
    EXPECT_EQ(marked(), std::vector<int>{2});
    EXPECT_EQ(rows(w), expected); // the mark leaves the texts alone
    w.grab().save(QStringLiteral(VELKARI_BINARY_DIR "/playlist_playing.png"));
}

// The playlist in the player's look with the entry that plays marked, at the
// screen's scale (1x, and 2x where the test runs with QT_SCALE_FACTOR=2).
TEST_F(PlaylistWindowTest, TheMarkedEntryLooksAsItsReference)
{
    const test::ScopedPlayerLook look;
    load("/music/Blue Hours.mp3\n/music/Late Tram.mp3\n/music/Sea Fog.mp3\n/music/Dial Up.mp3\n");
    CPlaylistDialog& w = shown();
    playlist.setCurrent(1);
    // Selects a different row from the marked one, so the picture shows the selection and the
    // playing mark side by side.
    clickRow(w, 2);
    QApplication::processEvents();
    EXPECT_TRUE(
        test::LooksLikeReference(w.grab().toImage(), test::ReferenceName("playlist-marked")));
}

TEST_F(PlaylistWindowTest, ShowsTheListAndEnablesButtonsByTheSelection)
{
    load(
        "C:\\Music\\Blue Train.mp3\r\n/home/me/music/So What.mp3\r\nhttp://radio.example/live\r\n");
    CPlaylistDialog& w = shown();
    // A Windows path, a Unix path and a stream address each show only the part after their last
    // slash or backslash.
    EXPECT_EQ(rows(w), (Lines{"1. Blue Train.mp3", "2. So What.mp3", "3. live"}));
    EXPECT_EQ(states(w), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(w.size(), QSize(332, 387));

    const QImage shot = w.grab().toImage();
    shot.save(QStringLiteral(VELKARI_BINARY_DIR "/playlist_window.png"));
    EXPECT_EQ(shot.pixelColor(3, 380), QColor(92, 96, 105)) << "background in the dialog colour";

    clickRow(w, 1);
    EXPECT_EQ(states(w), (std::vector<bool>{true, true, true}));
    // The control key adds row 2 to the selection. Delete works on several rows, but moving needs
    // exactly one, so up and down go dim.
    clickRow(w, 2, Qt::ControlModifier);
    EXPECT_EQ(states(w), (std::vector<bool>{true, false, false}));

    // Both selected rows go in one click. The refresh that follows drops the selection, hence
    // three disabled buttons, and the auto-save leaves the one remaining path with its backslashes
    // as they were.
    QTest::mouseClick(w.button(PlaylistDeleteButton), Qt::LeftButton);
    EXPECT_EQ(rows(w), Lines{"1. Blue Train.mp3"});
    EXPECT_EQ(states(w), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(dir.read(dir.file("list.m3u")), "C:\\Music\\Blue Train.mp3\r\n");
}

TEST_F(PlaylistWindowTest, UpDownAndTheDeleteKeyWorkOnTheSelectedLine)
{
    load("/a.mp3\n/b.mp3\n/c.mp3\n");
    CPlaylistDialog& w = shown();
    clickRow(w, 2);
    // From a, b, c the first click gives a, c, b and the second c, a, b. The selection has to
    // travel with the line, or the next click would move a different one.
    QTest::mouseClick(w.button(PlaylistUpButton), Qt::LeftButton);
    QTest::mouseClick(w.button(PlaylistUpButton), Qt::LeftButton);
    QTest::mouseClick(w.button(PlaylistUpButton), Qt::LeftButton); // already at the top
    EXPECT_EQ(rows(w), (Lines{"1. c.mp3", "2. a.mp3", "3. b.mp3"}));
    EXPECT_EQ(w.list().currentRow(), 0);
    EXPECT_TRUE(w.list().item(0)->isSelected());
    QTest::mouseClick(w.button(PlaylistDownButton), Qt::LeftButton);
    EXPECT_EQ(rows(w), (Lines{"1. a.mp3", "2. c.mp3", "3. b.mp3"}));

    // The Delete key in the list removes the selected line like the button.
    QTest::keyClick(&w.list(), Qt::Key_Delete);
    EXPECT_EQ(rows(w), (Lines{"1. a.mp3", "2. b.mp3"}));
}

TEST_F(PlaylistWindowTest, DoubleClickPlaysTheEntryAndOpensTheLid)
{
    load("/a.mp3\n/b.mp3\n");
    CPlaylistDialog& w = shown();
    QListWidget& list = w.list();
    const QPoint at = list.visualItemRect(list.item(1)).center();
    // A single click comes first, as with a real mouse. It must only select: the lid count of 1
    // below would be higher if it started the entry too.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);

    // Stops the test before the indexed reads below if too little was sent. More than two messages
    // are allowed, as only the first two matter here.
    ASSERT_GE(decoder.sent.size(), 2u);
    EXPECT_EQ(decoder.sent[0].code, ControlCode::OpenInput);
    EXPECT_EQ(decoder.sent[0].text, "/b.mp3");
    EXPECT_EQ(decoder.sent[1].code, ControlCode::Play);
    EXPECT_EQ(playlist.current(), 1);
    EXPECT_EQ(settings.playlistActive, 1);
    EXPECT_EQ(lidOpened, 1);

    // The end of the track moves on and wraps to the first entry.
    decoder.sent.clear();
    // Entry 1 is the last of two, so the next is entry 0, "/a.mp3". The one to follow it is entry
    // 1 again, which is why "/b.mp3" is opened ahead.
    playback.onPlayerState(static_cast<int>(PlayerStateCode::EndOfInput));
    ASSERT_EQ(decoder.codes(),
              (std::vector<ControlCode>{ControlCode::Seek, ControlCode::OpenInput,
                                        ControlCode::Play, ControlCode::OpenNextInput}));
    EXPECT_EQ(decoder.sent[1].text, "/a.mp3");
    EXPECT_EQ(decoder.sent[3].text, "/b.mp3"); // opened ahead to follow it
}

TEST_F(PlaylistWindowTest, EnterOnTheListPlaysTheCurrentEntryAndKeepsTheWindow)
{
    load("/a.mp3\n/b.mp3\n");
    CPlaylistDialog& w = shown();
    QListWidget& list = w.list();
    list.setFocus();
    list.setCurrentRow(1);
    // Enter pressed in the list plays the current row and must not reach the window, where the
    // same key closes it.
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_GE(decoder.sent.size(), 2u);
    EXPECT_EQ(decoder.sent[0].text, "/b.mp3");
    EXPECT_EQ(decoder.sent[1].code, ControlCode::Play);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(PlaylistWindowTest, ExitAndEscapeAskWhenChangedThenHideKeepingTheList)
{
    settings.autoSavePlaylist = 0;
    CPlaylistDialog& w = shown();
    // The list has no file and auto-save is off, so the added entry stays an unsaved change and
    // closing has to ask.
    dialogs.added = {"/x.mp3"};
    QTest::mouseClick(w.button(PlaylistAddButton), Qt::LeftButton);
    EXPECT_EQ(rows(w), Lines{"1. x.mp3"});

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_FALSE(w.isVisible());

    CPlaylistDialog& again = shown();
    EXPECT_EQ(&again, &w) << "one window for the whole run";
    EXPECT_EQ(rows(again), Lines{"1. x.mp3"});
    QTest::mouseClick(&again.exitButton(), Qt::LeftButton);
    // The first answer was No, which hides the window but leaves the change unsaved, so the second
    // close asks again.
    EXPECT_EQ(dialogs.questions, 2);
    EXPECT_FALSE(again.isVisible());
}

TEST_F(PlaylistWindowTest, OneButtonStyleAndOneSlimScrollControlShownWhenNeeded)
{
    load("/a.mp3\n/b.mp3\n");
    CPlaylistDialog& w = shown();
    EXPECT_TRUE(w.findChildren<QPushButton*>().isEmpty()) << "a stock button among the skinned";
    EXPECT_EQ(w.findChildren<CPictureButton*>().size(), 8);
    QScrollBar& bar = *w.list().verticalScrollBar();
    EXPECT_FALSE(bar.isVisible()) << "a scroll control for a list that fits";

    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "/track" + std::to_string(i) + ".mp3\n";
    load(many);
    // load() calls nothing on the window, so the new lines are handed over here. Pending events
    // are then processed, because the scroll bar appears only once the list has been laid out
    // again.
    w.setLines(playlist.displayLines());
    QApplication::processEvents();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_LE(bar.width(), 10);

    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible()) << "Enter ends the window as Exit does";
}

TEST_F(PlaylistWindowTest, RestoreOpensTheFirstEntryWithoutPlayingInAHiddenWindow)
{
    load("/first.mp3\n/second.mp3\n");
    settings.playlistActive = 1;
    // The window is created and filled but stays hidden. The decoder gets a single OpenInput and
    // no Play, so the first entry is ready without sounding.
    tool.restore();
    ASSERT_NE(tool.window(), nullptr);
    EXPECT_FALSE(tool.window()->isVisible());
    EXPECT_EQ(rows(*tool.window()), (Lines{"1. first.mp3", "2. second.mp3"}));
    EXPECT_EQ(decoder.codes(), std::vector<ControlCode>{ControlCode::OpenInput});
    EXPECT_EQ(decoder.sent[0].text, "/first.mp3");
    EXPECT_EQ(playlist.current(), 0);
}

TEST(SavePromptDialog, AsksWithYesAndNo)
{
    test::qtApp();
    CSavePromptDialog prompt(QColor(92, 96, 105));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Save Playlist?"));
    QList<QPushButton*> buttons = prompt.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Yes"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("No"));
    // show() returns at once, unlike exec(), so the test can click the button itself. Each answer
    // closes the dialog, which is why it is shown again before No.
    prompt.show();
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    prompt.show();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
    prompt.grab().save(QStringLiteral(VELKARI_BINARY_DIR "/playlist_save_prompt.png"));
}

} // namespace
} // namespace velkari
