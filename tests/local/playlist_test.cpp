#include "local/playlist.h"
#include "settings/settingsrecord.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using Lines = std::vector<std::string>;

class PlaylistTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    Playlist list{settings, prompts};

    // A playlist that belongs to a file, so that auto-save has somewhere to write.
    std::string loadEntries(const Lines& entries)
    {
        std::string text;
        for (const std::string& e : entries)
            text += e + "\n";
        const std::string path = dir.write("list.m3u", text);
        EXPECT_TRUE(list.LoadPlaylist(path, true));
        return path;
    }
};

TEST_F(PlaylistTest, LoadTakesEveryLineOfTwoOrMoreCharactersUnchanged)
{
    struct Case
    {
        const char* name;
        std::string file;
        Lines entries;
    };
    const std::string longPath = "/music/" + std::string(2000, 'n') + ".mp3";
    const Case cases[] = {
        {"extended header is an entry", "#EXTM3U\r\n/a.mp3\r\n", {"#EXTM3U", "/a.mp3"}},
        {"empty lines take no number", "a.mp3\n\n\r\nb.mp3\n", {"a.mp3", "b.mp3"}},
        {"last line of one character is skipped", "a.mp3\nx", {"a.mp3"}},
        {"one character with a line feed stays", "x\n", {"x"}},
        {"no final line end", "a.mp3\nb.mp3", {"a.mp3", "b.mp3"}},
        {"blanks and relative paths kept", "  sub/c.mp3 \r\n", {"  sub/c.mp3 "}},
        {"lone carriage return is text", "a\rb\n", {"a\rb"}},
        {"long line stays one entry", longPath + "\r\n", {longPath}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(list.LoadPlaylist(dir.write("in.m3u", c.file), true));
        EXPECT_EQ(list.entries(), c.entries);
    }
    EXPECT_TRUE(prompts.messageBoxes.empty());
}

TEST_F(PlaylistTest, LoadResetsPositionAndRemembersTheFile)
{
    loadEntries({"/a.mp3", "/b.mp3"});
    list.setCurrent(1);
    list.addFiles({"/c.mp3"});
    ASSERT_TRUE(list.modified());

    const std::string path = dir.write(std::string(150, 'p') + ".m3u", "/z.mp3\n");
    ASSERT_TRUE(list.LoadPlaylist(path, true));
    EXPECT_EQ(list.entries(), Lines{"/z.mp3"});
    EXPECT_EQ(list.current(), -1);
    EXPECT_FALSE(list.modified());
    EXPECT_EQ(list.fileName(), path);
    EXPECT_EQ(fieldText(settings.playlistFile), path.substr(0, 127));
}

TEST_F(PlaylistTest, UnreadableFileLeavesTheListAlone)
{
    const std::string path = loadEntries({"/a.mp3"});
    for (const std::string& bad : {dir.file("missing.m3u"), dir.path()}) {
        SCOPED_TRACE(bad);
        prompts.messageBoxes.clear();
        EXPECT_FALSE(list.LoadPlaylist(bad, false));
        EXPECT_TRUE(prompts.messageBoxes.empty());
        EXPECT_FALSE(list.LoadPlaylist(bad, true));
        EXPECT_EQ(prompts.messageBoxes, Lines{"Can't read file! File name: " + bad});
        EXPECT_EQ(list.entries(), Lines{"/a.mp3"});
        EXPECT_EQ(list.fileName(), path);
    }
}

TEST_F(PlaylistTest, SaveWritesCrLfLinesThatLoadBack)
{
    const Lines entries = {"#EXTM3U", "/music/a b.mp3", "http://host:8000/live", "rel/c.mp3"};
    loadEntries(entries);
    list.addFiles({"/d.mp3"});
    ASSERT_TRUE(list.SavePlaylist(true));
    EXPECT_FALSE(list.modified());
    EXPECT_EQ(test::TempDir::read(list.fileName()),
              "#EXTM3U\r\n/music/a b.mp3\r\nhttp://host:8000/live\r\nrel/c.mp3\r\n/d.mp3\r\n");

    Playlist again(settings, prompts);
    ASSERT_TRUE(again.LoadPlaylist(list.fileName(), true));
    EXPECT_EQ(again.entries(), list.entries());
}

TEST_F(PlaylistTest, SaveFailuresKeepTheListModified)
{
    loadEntries({"/a.mp3"});
    list.addFiles({"/b.mp3"});
    // No such folder; and a device that accepts the open and fails the write.
    for (const std::string& target : {dir.file("no/such/list.m3u"), std::string("/dev/full")}) {
        SCOPED_TRACE(target);
        prompts.messageBoxes.clear();
        list.setFileName(target);
        EXPECT_FALSE(list.SavePlaylist(false));
        EXPECT_TRUE(prompts.messageBoxes.empty());
        EXPECT_FALSE(list.SavePlaylist(true));
        EXPECT_EQ(prompts.messageBoxes, Lines{"Unable to write playlist file."});
        EXPECT_TRUE(list.modified());
    }
}

TEST_F(PlaylistTest, SaveWithoutFileNameWritesNothing)
{
    list.addFiles({"/a.mp3"});
    EXPECT_TRUE(list.SavePlaylist(true));
    EXPECT_TRUE(list.modified());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(PlaylistTest, DisplayTextShowsTheNameWithoutFolders)
{
    list.addFiles({"C:\\Music\\song.mp3", "/home/u/Music/b.mp3", "x", "http://host/live", "folder/",
                   "plain.mp3"});
    EXPECT_EQ(list.displayLines(),
              (Lines{"1. song.mp3", "2. b.mp3", "3. ", "4. live", "5. folder/", "6. plain.mp3"}));
}

TEST_F(PlaylistTest, AddSkipsEmptyAndKnownPaths)
{
    EXPECT_EQ(list.addFiles({"/a.mp3", "", "/a.mp3", "/A.mp3"}), 2);
    EXPECT_EQ(list.entries(), (Lines{"/a.mp3", "/A.mp3"}));

    loadEntries({"/a.mp3"});
    EXPECT_EQ(list.addFiles({"/a.mp3", ""}), 0);
    EXPECT_FALSE(list.modified());
}

TEST_F(PlaylistTest, DeleteRemovesTheChosenLinesAndKeepsCurrent)
{
    loadEntries({"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"});
    list.setCurrent(6);
    list.removeEntries({4, 1, 4, 99});
    EXPECT_EQ(list.entries(), (Lines{"/1", "/3", "/4", "/6", "/7", "/8"}));
    EXPECT_EQ(list.displayText(5), "6. 8");
    EXPECT_EQ(list.current(), 6);
    EXPECT_TRUE(list.modified());
}

TEST_F(PlaylistTest, MovesStopAtTheEnds)
{
    loadEntries({"/a", "/b", "/c"});
    EXPECT_EQ(list.moveUp(0), std::nullopt);
    EXPECT_EQ(list.moveDown(2), std::nullopt);
    EXPECT_FALSE(list.modified());

    EXPECT_EQ(list.moveUp(2), 1);
    EXPECT_EQ(list.moveDown(0), 1);
    EXPECT_EQ(list.entries(), (Lines{"/c", "/a", "/b"}));
    EXPECT_TRUE(list.modified());
}

TEST_F(PlaylistTest, ShuffleDrawsEntriesInTurnWithoutMarkingModified)
{
    const std::string path = loadEntries({"/a", "/b", "/c", "/d"});
    std::deque<int> draws = {32767, 2, 4, 0}; // picks index 3, then 2, then 0, then 0
    list.shuffle([&draws] {
        int r = draws.front();
        draws.pop_front();
        return r;
    });
    EXPECT_EQ(list.entries(), (Lines{"/d", "/c", "/a", "/b"}));
    EXPECT_FALSE(list.modified());
    EXPECT_EQ(test::TempDir::read(path), "/a\n/b\n/c\n/d\n"); // auto-save is off
}

TEST_F(PlaylistTest, AutoSaveRewritesTheFileAfterEveryEdit)
{
    settings.autoSavePlaylist = 1;
    const std::string path = loadEntries({"/a", "/b"});

    struct Step
    {
        const char* name;
        std::function<void()> edit;
        const char* file;
    };
    const Step steps[] = {
        {"add", [&] { list.addFiles({"/c"}); }, "/a\r\n/b\r\n/c\r\n"},
        {"move", [&] { list.moveUp(2); }, "/a\r\n/c\r\n/b\r\n"},
        {"delete", [&] { list.removeEntries({0}); }, "/c\r\n/b\r\n"},
        {"shuffle", [&] { list.shuffle([] { return 1; }); }, "/b\r\n/c\r\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.edit();
        EXPECT_EQ(test::TempDir::read(path), s.file);
        EXPECT_FALSE(list.modified());
    }
}

TEST_F(PlaylistTest, AutoSaveWithoutFileNameWritesNothing)
{
    settings.autoSavePlaylist = 1;
    list.addFiles({"/a", "/b"});
    list.shuffle([] { return 0; });
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(list.modified());
}

} // namespace
} // namespace velkari
