// What the command line may name: each argument checked before anything plays,
// and how one or several of them are played.

#include "local/openarguments.h"
#include "local/playlist.h"
#include "local/playlisteditor.h"
#include "ports/uiports.h"
#include "state/settingsrecord.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velkari {
namespace {

TEST(OpenArguments, EachArgumentIsCheckedAsOpenAndEnterUrlCheckIt)
{
    test::TempDir dir;
    std::ofstream(dir.file("song.mp3")) << "x";
    // The upper-case ending checks that a playlist is recognised whatever the case of its
    // extension.
    std::ofstream(dir.file("list.M3U")) << "song.mp3\n";
    // A directory with a song's name: the extension alone must not make it playable.
    std::filesystem::create_directories(dir.file("folder.mp3"));
    const std::string d = dir.path();
    const struct
    {
        std::string argument;
        OpenItem::Kind kind;
        std::string value;
    } cases[] = {
        {"song.mp3", OpenItem::File, d + "/song.mp3"},
        {"./sub/../song.mp3", OpenItem::File, d + "/song.mp3"},
        {d + "/song.mp3", OpenItem::File, d + "/song.mp3"},
        {"file://" + d + "/song.mp3", OpenItem::File, d + "/song.mp3"},
        {"list.M3U", OpenItem::Playlist, d + "/list.M3U"},
        {"http://radio.example/live", OpenItem::Stream, "http://radio.example/live"},
        {"https://radio.example/a.mp3", OpenItem::Stream, "https://radio.example/a.mp3"},
        {"tcp://radio.example:8000", OpenItem::Stream, "tcp://radio.example:8000"},
        {"missing.mp3", OpenItem::Bad, d + "/missing.mp3"},
        {"folder.mp3", OpenItem::Bad, d + "/folder.mp3"},
        {"ftp://files.example/a.mp3", OpenItem::Bad, "ftp://files.example/a.mp3"},
        {"file://elsewhere.example/song.mp3", OpenItem::Bad, "file://elsewhere.example/song.mp3"},
        {"", OpenItem::Bad, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const OpenItem item = ClassifyOpenArgument(c.argument, d);
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.value, c.value);
        // A message belongs to bad items and only to them, so it must be empty for the other three
        // kinds.
        EXPECT_EQ(item.message.empty(), c.kind != OpenItem::Bad) << item.message;
    }
    // A second start resolves its own relative names before handing them over.
    EXPECT_EQ(AbsoluteOpenArguments({"a.mp3", "http://h/s", "/x/b.mp3"}, "/w"),
              (std::vector<std::string>{"/w/a.mp3", "http://h/s", "/x/b.mp3"}));
}

// Stands in for the player's commands and notes the two that start a single file or address. The
// other overrides do nothing, so a test can't tell from the list whether they were called.
class RecordingCommands final : public PlaybackCommands
{
public:
    void PlayLocalFile(const std::string& path) override { calls.push_back("file " + path); }
    void PlayUserUrl(const std::string& url) override { calls.push_back("url " + url); }
    void Play() override {}
    void Stop() override {}
    void Pause() override {}
    void NextEntry(bool) override {}
    void PreviousEntry() override {}
    void DrawTimeReadout() override {}
    std::vector<std::string> calls;
};

// Plays two parts at once, the playlist's player and its dialogs. Entry starts and lid openings go
// into one list, so tests can check their order as well. The dialogs answer with nothing chosen.
class RecordingPlaylistPlayer final : public PlaylistPlayer, public PlaylistDialogs
{
public:
    bool startPlaylistEntry(int index) override
    {
        // Notes the index and reports success, so the code under test goes on as if the entry were
        // playing.
        calls.push_back("entry " + std::to_string(index));
        return true;
    }
    void NextEntry(bool) override {}
    void openLid() override { calls.push_back("lid"); }
    std::optional<std::string> choosePlaylistToOpen() override { return std::nullopt; }
    std::vector<std::string> chooseFilesToAdd() override { return {}; }
    std::optional<std::string> choosePlaylistToSave(const std::string&) override
    {
        return std::nullopt;
    }
    bool askSavePlaylist() override { return false; }
    std::vector<std::string> calls;
};

// Everything PlayOpenArguments needs, with real playlist and editor objects around fake ports. The
// order of the members matters: the playlist is built on settings and prompts, and the editor on
// the playlist and the player, which it takes twice, for its two roles.
struct OpenWorld
{
    test::TempDir dir;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    Playlist playlist{settings, prompts};
    RecordingCommands commands;
    RecordingPlaylistPlayer player;
    PlaylistEditor editor{playlist, settings, player, player};

    OpenWorld()
    {
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            std::ofstream(dir.file(name)) << "x";
        // Holds b and c but not a, with full paths, so a test can tell which entries came from the
        // list.
        std::ofstream(dir.file("list.m3u")) << dir.file("b.mp3") << "\r\n"
                                            << dir.file("c.mp3") << "\r\n";
    }
    void open(const std::vector<std::string>& args)
    {
        PlayOpenArguments(args, dir.path(), OpenPorts{commands, playlist, editor, player, prompts});
    }
};

// A single file or address bypasses the playlist and goes straight to the commands. The two opens
// together give one "lid"; the check is on the combined list and does not say which of them caused
// it.
TEST(OpenArguments, OneFileOrAddressPlaysAsOpenAndEnterUrlPlayIt)
{
    OpenWorld w;
    w.open({"a.mp3"});
    w.open({"tcp://radio.example:8000"});
    EXPECT_EQ(w.commands.calls, (std::vector<std::string>{"file " + w.dir.file("a.mp3"),
                                                          "url tcp://radio.example:8000"}));
    EXPECT_EQ(w.player.calls, std::vector<std::string>{"lid"});
    EXPECT_EQ(w.playlist.count(), 0) << "the playlist is left alone";
}

TEST(OpenArguments, APlaylistReplacesTheListAndPlaysItsFirstEntry)
{
    OpenWorld w;
    w.open({"list.m3u"});
    EXPECT_EQ(w.playlist.entries(),
              (std::vector<std::string>{w.dir.file("b.mp3"), w.dir.file("c.mp3")}));
    // The entry is started before the lid is opened.
    EXPECT_EQ(w.player.calls, (std::vector<std::string>{"entry 0", "lid"}));
    EXPECT_EQ(w.settings.playlistActive, 1);
}

// The list starts with c. Then a is added, the missing file is dropped, list.m3u brings b but not
// the c already there, and the address goes last.
TEST(OpenArguments, SeveralJoinThePlaylistAndTheFirstOfThemPlays)
{
    OpenWorld w;
    w.playlist.addFiles({w.dir.file("c.mp3")});
    w.open({"a.mp3", "missing.mp3", "list.m3u", "http://radio.example/live"});
    EXPECT_EQ(w.playlist.entries(),
              (std::vector<std::string>{w.dir.file("c.mp3"), w.dir.file("a.mp3"),
                                        w.dir.file("b.mp3"), "http://radio.example/live"}))
        << "what was listed stays; what is listed already is not doubled";
    // The first new entry is a, at index 1; index 0 is the c that was listed before.
    EXPECT_EQ(w.player.calls, (std::vector<std::string>{"entry 1", "lid"}));
    // With several arguments even the address plays through the playlist, not through the
    // single-file commands.
    EXPECT_TRUE(w.commands.calls.empty());
    ASSERT_EQ(w.prompts.messageBoxes.size(), 1u);
    EXPECT_NE(w.prompts.messageBoxes[0].find("missing.mp3: there is no such file"),
              std::string::npos)
        << w.prompts.messageBoxes[0];
}

TEST(OpenArguments, NothingPlayableLeavesPlaybackAloneWithOneMessage)
{
    OpenWorld w;
    w.open({"missing.mp3", "ftp://files.example/a.mp3"});
    EXPECT_TRUE(w.commands.calls.empty());
    EXPECT_TRUE(w.player.calls.empty());
    // Two bad arguments share one box, with a line feed between them, instead of opening a box
    // each.
    ASSERT_EQ(w.prompts.messageBoxes.size(), 1u);
    EXPECT_NE(w.prompts.messageBoxes[0].find('\n'), std::string::npos) << "both named";
}

} // namespace
} // namespace velkari
