/*
 * Checks the playlist against real files in a temporary folder: loading, editing, saving,
 * auto-saving and the text shown for each line. Most tests load a small file through the fixture,
 * edit the list, then compare its entries, its modified flag and the bytes on disk. The settings
 * record is shared with the list, so a test turns auto-save on by setting a field there. Loaded
 * files are written with plain line feeds while saving writes CR LF, so the bytes also show
 * whether a save took place.
 */
#include "local/playlist.h"
#include "state/settingsrecord.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace velkari {
namespace {

using Lines = std::vector<std::string>;

class PlaylistTest : public ::testing::Test
{
protected:
    test::TempDir dir;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    std::string storedPlaylist;
    // Declared last because it is built from the three members above it.
    Playlist list{settings, storedPlaylist, prompts};

    // A playlist that belongs to a file, so that auto-save has somewhere to write.
    std::string loadEntries(const Lines& entries)
    {
        std::string text;
        for (const std::string& e : entries)
            text += e + "\n";
        const std::string path = dir.write("list.m3u", text);
        // EXPECT and not ASSERT, because a fatal check can't be used in a function that returns a
        // value.
        EXPECT_TRUE(list.LoadPlaylist(path, true));
        return path;
    }
};

// The length counts the line feed, so "x" with one is an entry and a final "x" without one is not.
// One CR before the line feed belongs to the line end, but a CR elsewhere is text. Lines starting
// with # are no entries, also behind a byte-order mark, and blanks around a name are kept.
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
        {"comment lines are no entries",
         "#EXTM3U\r\n#EXTINF:61,A - B\r\n/a.mp3\r\n# end\r\n#\n",
         {"/a.mp3"}},
        {"byte-order mark before the header", "\xEF\xBB\xBF#EXTM3U\n/a.mp3\n", {"/a.mp3"}},
        {"a hash inside a line is text", "/x/#1.mp3\n", {"/x/#1.mp3"}},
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

    // With 150 letters the path is longer than the settings field takes. The field gets the first
    // 127 characters, while fileName() keeps the whole path.
    const std::string path = dir.write(std::string(150, 'p') + ".m3u", "/z.mp3\n");
    ASSERT_TRUE(list.LoadPlaylist(path, true));
    EXPECT_EQ(list.entries(), Lines{"/z.mp3"});
    EXPECT_EQ(list.current(), -1);
    EXPECT_FALSE(list.modified());
    EXPECT_EQ(list.fileName(), path);
    EXPECT_EQ(fieldText(settings.playlistFile), path.substr(0, 127));
}

// A failed load changes neither the entries nor the file name. The second argument of LoadPlaylist
// decides only whether the user is told; the result is false either way.
TEST_F(PlaylistTest, UnreadableFileLeavesTheListAlone)
{
    const std::string path = loadEntries({"/a.mp3"});
    const std::string pipe = dir.file("pipe.m3u");
    // Opening a pipe that has no writer would normally block, so a load that simply opened and
    // read it would hang here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& bad : {dir.file("missing.m3u"), dir.path(), pipe}) {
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
    const Lines entries = {"/music/a b.mp3", "http://host:8000/live", "rel/c.mp3"};
    loadEntries(entries);
    list.addFiles({"/d.mp3"});
    ASSERT_TRUE(list.SavePlaylist(true));
    EXPECT_FALSE(list.modified());
    EXPECT_EQ(test::TempDir::read(list.fileName()),
              "/music/a b.mp3\r\nhttp://host:8000/live\r\nrel/c.mp3\r\n/d.mp3\r\n");

    // A second list on the same settings reads the saved file, which shows that the CRs do not
    // become part of the entries.
    Playlist again(settings, storedPlaylist, prompts);
    ASSERT_TRUE(again.LoadPlaylist(list.fileName(), true));
    EXPECT_EQ(again.entries(), list.entries());
}

// After moveDown(0) the order is two, one, three, and index 2 removes three. The #EXTINF line goes
// with the entry that follows it. The header stays on top, and the comment behind the last entry
// stays at the end, even after /four.mp3 is added.
TEST_F(PlaylistTest, CommentLinesTravelWithTheirEntryAndTheHeaderStaysFirst)
{
    const std::string path = dir.write("list.m3u", "#EXTM3U\n#EXTINF:61,A - One\n/one.mp3\n"
                                                   "#EXTINF:62,B - Two\n/two.mp3\n/three.mp3\n"
                                                   "# made by hand\n");
    ASSERT_TRUE(list.LoadPlaylist(path, true));
    list.moveDown(0);
    list.removeEntries({2});
    list.addFiles({"/four.mp3"});
    ASSERT_TRUE(list.SavePlaylist(true));
    EXPECT_EQ(test::TempDir::read(path), "#EXTM3U\r\n#EXTINF:62,B - Two\r\n/two.mp3\r\n"
                                         "#EXTINF:61,A - One\r\n/one.mp3\r\n/four.mp3\r\n"
                                         "# made by hand\r\n");
}

TEST_F(PlaylistTest, EntriesPlayResolvedAgainstTheFilesFolder)
{
    struct Case
    {
        const char* entry;
        std::string played;
    };
    const std::string d = dir.path();
    const Case cases[] = {
        {"rel/c.mp3", d + "/rel/c.mp3"},
        {"../up.mp3", d + "/../up.mp3"},
        {"/abs/b.mp3", "/abs/b.mp3"},
        {"HTTP://Host:8000/Live", "http://Host:8000/Live"},
        {"Tcp://host:4000", "tcp://host:4000"},
        {"HTTPS://h/x", "https://h/x"},
        {"not a scheme://x", d + "/not a scheme://x"},
    };
    Lines file;
    for (const Case& c : cases)
        file.push_back(c.entry);
    loadEntries(file);
    // The index is used for both arrays, so each case must give exactly one entry.
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(cases[i].entry);
        EXPECT_EQ(list.entry(i), cases[i].played);
        EXPECT_EQ(list.entries()[static_cast<std::size_t>(i)], cases[i].entry);
    }
    // A list without a file plays its entries as they are.
    EXPECT_EQ(ResolvePlaylistEntry("rel/c.mp3", ""), "rel/c.mp3");
    // The root folder already ends in a slash, and no second one is added.
    EXPECT_EQ(ResolvePlaylistEntry("a.mp3", "/"), "/a.mp3");
}

TEST_F(PlaylistTest, RelativeEntriesKeepTheirFilesWhenTheListMovesFolder)
{
    loadEntries({"rel/c.mp3", "/abs.mp3", "http://h/x"});
    std::filesystem::create_directory(dir.file("other"));
    // From here on "rel/c.mp3" would mean other/rel/c.mp3. Saving therefore writes the old full
    // path, while absolute paths and addresses are left as they are.
    list.setFileName(dir.file("other/list.m3u"));
    ASSERT_TRUE(list.SavePlaylist(true));
    EXPECT_EQ(test::TempDir::read(dir.file("other/list.m3u")),
              dir.path() + "/rel/c.mp3\r\n/abs.mp3\r\nhttp://h/x\r\n");
    EXPECT_EQ(list.entry(0), dir.path() + "/rel/c.mp3");
}

// A line feed would split a name into two entries on the next load. Each refused name gets its own
// message, with the odd character written as \n or \0, and the good name in the same call is still
// added, which gives the count of 1.
TEST_F(PlaylistTest, AddRefusesNamesThatWouldBreakTheFile)
{
    settings.autoSavePlaylist = 1;
    const std::string path = loadEntries({"/a.mp3"});
    EXPECT_EQ(list.addFiles({"/bad\nname.mp3", std::string("/nul\0.mp3", 10), "/b.mp3"}), 1);
    EXPECT_EQ(list.entries(), (Lines{"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(test::TempDir::read(path), "/a.mp3\r\n/b.mp3\r\n");
    ASSERT_EQ(prompts.messageBoxes.size(), 2u);
    EXPECT_NE(prompts.messageBoxes[0].find("/bad\\nname.mp3"), std::string::npos);
    EXPECT_NE(prompts.messageBoxes[1].find("/nul\\0.mp3"), std::string::npos);
}

// The list is saved through a link: the link must stay a link, and its target gets the new text
// along with the old permissions, 0640.
TEST_F(PlaylistTest, SaveReplacesTheFileWholeKeepingLinkAndPermissions)
{
    namespace fs = std::filesystem;
    const std::string target = loadEntries({"/a.mp3"});
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = dir.file("link.m3u");
    fs::create_symlink(target, link);
    ASSERT_TRUE(list.LoadPlaylist(link, true));
    // A reader holding the old file still reads it whole: the new list is a new file.
    std::ifstream reader(target, std::ios::binary);
    list.addFiles({"/b.mp3"});
    ASSERT_TRUE(list.SavePlaylist(true));

    // The stream was opened before the save and still sees the old text, so the old file was not
    // written over in place.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "/a.mp3\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::TempDir::read(target), "/a.mp3\r\n/b.mp3\r\n");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Lines names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Just the link and the list: no helper file may be left behind by the save.
    EXPECT_EQ(names, (Lines{"link.m3u", "list.m3u"}));

    // A new file gets the rights a plain create would give it.
    const mode_t mask = ::umask(027);
    // With the mask 027 a plain create gives 0666 less 027, which is 0640.
    list.setFileName(dir.file("new.m3u"));
    ASSERT_TRUE(list.SavePlaylist(true));
    ::umask(mask);
    EXPECT_EQ(fs::status(dir.file("new.m3u")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The file has plain line feeds and any save would turn them into CR LF, so equal bytes prove that
// nothing was written. In the first case "rel.mp3" and its full path count as the same entry. A
// draw of 0 takes the front entry each time and so keeps the order.
TEST_F(PlaylistTest, AutoSaveLeavesAFileAloneWhenNoEntryChanged)
{
    settings.autoSavePlaylist = 1;
    struct Case
    {
        const char* name;
        Lines file;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"adding what is listed",
         {"/a.mp3", "rel.mp3"},
         [&] {
             list.addFiles({"/a.mp3", "", dir.file("rel.mp3")});
         }},
        {"shuffling one entry", {"/a.mp3"}, [&] { list.shuffle([] { return 7; }); }},
        {"shuffling into the same order",
         {"/a.mp3", "/b.mp3"},
         [&] { list.shuffle([] { return 0; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = loadEntries(c.file);
        const std::string before = test::TempDir::read(path);
        c.edit();
        EXPECT_EQ(test::TempDir::read(path), before);
        EXPECT_FALSE(list.modified());
    }
}

// The flag must stay set after a failed save, or the unsaved edit would be forgotten.
TEST_F(PlaylistTest, SaveFailuresKeepTheListModified)
{
    loadEntries({"/a.mp3"});
    list.addFiles({"/b.mp3"});
    // No such folder; and a device, which is never replaced by a list.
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

// Having no file is not an error: the save returns true, yet the list stays modified because
// nothing was stored.
TEST_F(PlaylistTest, SaveWithoutFileNameWritesNothing)
{
    list.addFiles({"/a.mp3"});
    EXPECT_TRUE(list.SavePlaylist(true));
    EXPECT_TRUE(list.modified());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Both kinds of slash end a folder name. A text that ends in a slash is shown whole, as nothing
// would be left of it, and a one-character entry shows its number alone.
TEST_F(PlaylistTest, DisplayTextShowsTheNameWithoutFolders)
{
    list.addFiles({"C:\\Music\\song.mp3", "/home/u/Music/b.mp3", "x", "http://host/live", "folder/",
                   "plain.mp3"});
    EXPECT_EQ(list.displayLines(),
              (Lines{"1. song.mp3", "2. b.mp3", "3. ", "4. live", "5. folder/", "6. plain.mp3"}));
}

// The byte E9 is no valid UTF-8 here, so it is shown as Latin-1, as C3 A9. The stored entry must
// keep the single byte, or the file could not be opened by it.
TEST_F(PlaylistTest, ANameThatIsNotUtf8ShowsDecodedAndKeepsItsBytes)
{
    list.addFiles({"/music/caf\xe9.mp3"});
    EXPECT_EQ(list.displayText(0), "1. caf\xc3\xa9.mp3");
    EXPECT_EQ(list.entries(), (Lines{"/music/caf\xe9.mp3"})) << "what opens the file";
}

TEST_F(PlaylistTest, AddSkipsEmptyAndKnownPaths)
{
    // The second "/a.mp3" is skipped although the first came in with the same call. Case counts,
    // so "/A.mp3" is a different file.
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
    // The indexes mean the positions before the call: 4 is "/5" and 1 is "/2", in any order. The
    // repeated 4 must not remove a further entry, and 99 is ignored.
    list.removeEntries({4, 1, 4, 99});
    EXPECT_EQ(list.entries(), (Lines{"/1", "/3", "/4", "/6", "/7", "/8"}));
    EXPECT_EQ(list.displayText(5), "6. 8");
    // The current index is not shifted. It stays 6 although only the positions 0 to 5 are left.
    EXPECT_EQ(list.current(), 6);
    EXPECT_TRUE(list.modified());
}

TEST_F(PlaylistTest, MovesStopAtTheEnds)
{
    loadEntries({"/a", "/b", "/c"});
    EXPECT_EQ(list.moveUp(0), std::nullopt);
    EXPECT_EQ(list.moveDown(2), std::nullopt);
    EXPECT_FALSE(list.modified());

    // Each move returns the entry's new index: c goes up to 1, giving a, c, b, then a goes down to
    // 1, giving c, a, b.
    EXPECT_EQ(list.moveUp(2), 1);
    EXPECT_EQ(list.moveDown(0), 1);
    EXPECT_EQ(list.entries(), (Lines{"/c", "/a", "/b"}));
    EXPECT_TRUE(list.modified());
}

TEST_F(PlaylistTest, ShuffleDrawsEntriesInTurnAndMarksTheListModified)
{
    const std::string path = loadEntries({"/a", "/b", "/c", "/d"});
    // The picks fit the remainder by the number of entries left: 32767 % 4 is 3, 2 % 3 is 2, 4 % 2
    // is 0 and 0 % 1 is 0. There is one draw for each entry, so four numbers are enough.
    std::deque<int> draws = {32767, 2, 4, 0}; // picks index 3, then 2, then 0, then 0
    list.shuffle([&draws] {
        int r = draws.front();
        draws.pop_front();
        return r;
    });
    EXPECT_EQ(list.entries(), (Lines{"/d", "/c", "/a", "/b"}));
    EXPECT_TRUE(list.modified());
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
    // Each step works on the result of the one before, so their order matters. In the shuffle of c
    // and b, the draw 1 picks index 1, which is b, and then c is left.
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
        // The save after the edit also clears the flag, so the user has nothing left to save.
        EXPECT_FALSE(list.modified());
    }
}

// Edits still mark the list as modified, since auto-save has no file to write to.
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
