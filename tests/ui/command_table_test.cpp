// The window's command table on its own: every id the face and its menus send
// has a handler, other ids are refused, and each handler reaches the right port.

#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "support/recordingwindowports.h"
#include "ui/command_table.h"
#include "ui/key_commands.h"
#include "ui/player_menus.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velkari::test {
namespace {

using namespace skin;

// The window's own actions land in the same log as the ports' calls.
struct CommandWorld
{
    // Declared before the table that is built on it, so it is destroyed after the table.
    RecordingPorts ports;
    SettingsRecord settings{};
    // Read through a callback when a command asks, so a test can change it after the table has
    // been built.
    bool listening = false;
    // The window action that reads this also empties it, so a track set here is handed out once.
    std::optional<TrackInfo> menuTrack;
    CommandTable table;

    CommandWorld()
    {
        // Makes an action that logs the given name when it runs, not when it is made. The name is
        // captured by value because the parameter is gone by then; this is captured as a pointer,
        // so a CommandWorld must stay where it was constructed.
        auto log = [this](std::string s) { return [this, s] { ports.log(s); }; };
        WindowActions window{
            [this](int id) { ports.log("resetButton " + std::to_string(id)); },
            log("minimise"),
            log("toggleStayOnTop"),
            log("clickLid"),
            log("openLid"),
            log("endPlayer"),
            [this] { return std::exchange(menuTrack, std::nullopt); },
            [this] { return listening; },
        };
        // The same recorder goes in for the separate ports and, through commands(), for the
        // grouped ones, so the calls share a log with the window actions above.
        table = PlayerCommandTable({ports, ports, ports, settings, ports.commands(),
                                    std::move(window), "http://home.test/help.html"});
    }
};

// Controls that draw or slide and send no command.
bool sendsNoCommand(int id)
{
    // The handler test skips these ids. A new control that sends nothing must be added here or
    // that test fails; a listed control that starts sending must be taken out, or a lack of a
    // handler goes unnoticed.
    return id == SkinPicture || id == VolumeSlider || id == BalanceSlider || id == LinerPane ||
           id == LevelMeter;
}

TEST(CommandTable, EveryMenuItemAndEveryControlThatSendsHasAHandler)
{
    CommandWorld w;
    for (std::span<const MenuItem> menu : kDropMenus) {
        for (const MenuItem& item : menu) {
            // An entry with id 0 has no command to look up; the table refuses 0, as
            // RefusesIdsNobodySends checks.
            if (item.id != 0) {
                EXPECT_TRUE(w.table.handles(item.id)) << item.text;
            }
        }
    }
    // Checked by name, so the result doesn't depend on kDropMenus holding the item.
    EXPECT_TRUE(w.table.handles(CmdSystemAbout));
    for (const FaceControl& c : kFaceControls) {
        if (!sendsNoCommand(c.id)) {
            EXPECT_TRUE(w.table.handles(c.id)) << c.name;
        }
    }
}

// The keys run commands of the same table: a key whose command nobody handles
// would do nothing.
TEST(CommandTable, EveryKeysCommandIsInTheTable)
{
    CommandWorld w;
    const struct
    {
        // The expected actions are written out instead of being taken from KeyActionOf, so a
        // changed mapping fails here. The loop follows this list and not the enum, so a new key
        // needs its own row.
        KeyCommand key;
        KeyAction action;
    } cases[] = {
        {KeyCommand::None, {}},
        {KeyCommand::Connect, {CmdConnect, true}},
        {KeyCommand::Disconnect, {CmdDisconnect, true}},
        {KeyCommand::OpenUrl, {CmdOpenUrl}},
        {KeyCommand::OpenFile, {CmdOpenFile}},
        {KeyCommand::Exit, {CmdExit}},
        {KeyCommand::Stations, {CmdStations}},
        {KeyCommand::SeekBack, {0, false, -kSeekStepSeconds}},
        {KeyCommand::SeekForward, {0, false, kSeekStepSeconds}},
    };
    for (const auto& c : cases) {
        const KeyAction a = KeyActionOf(c.key);
        EXPECT_EQ(a, c.action) << int(c.key);
        // The seek keys carry a number of seconds and command 0, so there is nothing to find in
        // the table for them.
        if (a.command != 0) {
            EXPECT_TRUE(w.table.handles(a.command)) << int(c.key);
        }
    }
}

TEST(CommandTable, RefusesIdsNobodySends)
{
    CommandWorld w;
    // Besides 0, -1 and controls that send nothing, this tries the ids just before CmdRate10 and
    // just after CmdBroadcastMyStation, where a range check that is off by one would let an id
    // through. The casts give the list a single element type, which the loop needs.
    for (int id : {0, -1, int(SkinPicture), int(VolumeSlider), int(LevelMeter), CmdRate10 - 1,
                   CmdBroadcastMyStation + 1, 99999}) {
        EXPECT_FALSE(w.table.handles(id)) << id;
        EXPECT_FALSE(w.table.run(id)) << id;
    }
    // A refused id must have no effect at all, so run() returning false isn't enough.
    EXPECT_TRUE(w.ports.calls.empty());
}

TEST(CommandTable, EachCommandReachesItsPortInOrder)
{
    struct Case
    {
        int id;
        // Whether the window reports that it is listening; NextButton gives "NextEntry play" when
        // it isn't and no call when it is.
        bool listening;
        std::vector<std::string> calls;
    };
    const std::string reset = "resetButton ";
    // An empty list means the id is accepted but reaches no port, as with RateButton. Ratings fall
    // as ids rise, so CmdRate0 - 1 must give 1. A button's line starts with its own reset where
    // the menu command has none: StationsButton and CmdStations differ in just that. The save
    // prompt must come before endPlayer, and FileButton stops after its dialog because no file is
    // chosen.
    const Case cases[] = {
        {CmdRate10, true, {"RateCurrentTrack 10"}},
        {CmdRate0 - 1, true, {"RateCurrentTrack 1"}},
        {Preset3Button, false, {"OnPresetClicked 3"}},
        {NextButton, true, {}},
        {NextButton, false, {"NextEntry play"}},
        {PreviousButton, false, {"PreviousEntry"}},
        {CloseButton, false, {"PlaylistSavePrompt", "endPlayer"}},
        {CmdExit, true, {"PlaylistSavePrompt", "endPlayer"}},
        {MinimiseButton, false, {reset + std::to_string(MinimiseButton), "minimise"}},
        {EqualizerButton, false, {reset + std::to_string(EqualizerButton), "RunEqualizerWindow"}},
        {StationsButton,
         false,
         {reset + std::to_string(StationsButton), "RunStationsWindow", "RefreshPresetButtons",
          "SyncPresetButtons"}},
        {CmdStations, false, {"RunStationsWindow", "RefreshPresetButtons", "SyncPresetButtons"}},
        {ArtistButton, true, {reset + std::to_string(ArtistButton), "ShowArtistInfo"}},
        {HelpButton,
         false,
         {reset + std::to_string(HelpButton), "OpenInBrowser http://home.test/help.html"}},
        {FileButton, false, {reset + std::to_string(FileButton), "ChooseMpegFile"}},
        {Lid, false, {"clickLid"}},
        {StayOnTopButton, false, {"toggleStayOnTop"}},
        {CmdSystemAbout, false, {"RunAbout"}},
        {RateButton, true, {}},
        {TrackLine, true, {}},
    };
    for (const Case& c : cases) {
        // A new world for each case, so the log starts empty and no earlier command can affect the
        // next.
        CommandWorld w;
        w.listening = c.listening;
        EXPECT_TRUE(w.table.run(c.id)) << c.id;
        EXPECT_EQ(w.ports.calls, c.calls) << c.id;
    }
}

TEST(CommandTable, AChosenFilePlaysAndOpensTheLid)
{
    CommandWorld w;
    w.ports.chosenFile = "/music/a.mp3";
    w.table.run(CmdOpenFile);
    // The menu command resets the file button too. The lid opens last, after the file has been
    // handed to playback.
    EXPECT_EQ(w.ports.calls, (std::vector<std::string>{"resetButton " + std::to_string(FileButton),
                                                       "ChooseMpegFile",
                                                       "PlayLocalFile /music/a.mp3", "openLid"}));
}

TEST(CommandTable, AddToMyStationAddsTheTrackTheMenuNamedOnce)
{
    CommandWorld w;
    TrackInfo named;
    named.title = "Named";
    w.menuTrack = named;
    // The first run takes menuTrack and leaves it empty, so the second passes no track and the
    // recorder logs the name without a title.
    w.table.run(CmdAddToMyStation);
    w.table.run(CmdAddToMyStation);
    EXPECT_EQ(w.ports.calls, (std::vector<std::string>{"AddCurrentTrackToMyStation Named",
                                                       "AddCurrentTrackToMyStation"}));
}

} // namespace
} // namespace velkari::test
