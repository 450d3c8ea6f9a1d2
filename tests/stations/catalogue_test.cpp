// The catalogue, the presets and the ways of choosing a station.

#include "stations/scheduleevents.h"
#include "stationworld.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using Calls = std::vector<std::string>;

// Builds the first n entries of a fixed table, so n has to stay within 0 to 7, the length of both
// arrays. The order is not alphabetical, which lets a test tell list order from sorted order:
// listOf(4) gives Axis, Amp, Alpha, Nova, while a sorted catalogue would start with Alpha.
std::vector<StationListEntry> listOf(int n)
{
    static const char* codes[] = {"axis", "ampp", "alph", "nova", "tcut", "popo", "frng"};
    static const char* names[] = {"Axis", "Amp", "Alpha", "Nova", "Cut", "Popo", "Fringe"};
    std::vector<StationListEntry> list;
    for (int i = 0; i < n; ++i)
        list.push_back({codes[i], names[i]});
    return list;
}

TEST(StationListTest, FillsOnlyEmptyPresetsFromTheFirstFiveEntries)
{
    StationWorld w;
    w.stations.ApplyStationList(listOf(3));
    // take() hands over the calls logged since the previous take(), so each expectation covers
    // only the steps in between.
    EXPECT_EQ(w.recorder.take(), (Calls{"RefreshPresetButtons [Axis] [Amp] [Alpha] [] []"}));
    // presetCode() and setPreset() count from 1, settings.presets from 0: presetCode(3) reads
    // presets[2], and presets[3] below is the fourth preset, which a list of three cannot fill.
    EXPECT_EQ(w.presetCode(3), "alph");
    EXPECT_TRUE(w.settings.presets[3].isEmpty());

    w.setPreset(2, "", ""); // cleared, say by a removal: refilled by the next list
    // Presets are filled by position. Preset 2 gets entry 2 (Amp) again, presets 4 and 5 get Nova
    // and Cut, while Popo and Fringe reach only the catalogue, which therefore holds 7.
    w.stations.ApplyStationList(listOf(7));
    EXPECT_EQ(w.recorder.take(), (Calls{"RefreshPresetButtons [Axis] [Amp] [Alpha] [Nova] [Cut]"}));
    EXPECT_EQ(w.presetCode(2), "ampp");
    EXPECT_EQ(w.catalogue.size(), 7);

    // Nothing empty: no preset changes and no button refresh.
    w.stations.ApplyStationList(listOf(7));
    EXPECT_EQ(w.recorder.take(), Calls{});
}

TEST(StationListTest, AppendsNewCodesSortsAndRefillsAnOpenWindowOnlyWhenSomethingWasAdded)
{
    StationWorld w;
    w.addStation("nova", "Old Nova Name");
    w.recorder.stationsWindowOpen = true;
    // With all five presets taken, no button refresh can mix into the recorded calls.
    for (int i = 1; i <= 5; ++i)
        w.setPreset(i, "core", "Core");
    // Stations are matched by code: nova is already there, so it keeps its old name and only three
    // entries are added before the sort.
    w.stations.ApplyStationList(listOf(4));
    EXPECT_EQ(w.catalogueNames(),
              (std::vector<std::string>{"Alpha", "Amp", "Axis", "Old Nova Name"}));
    EXPECT_EQ(w.recorder.take(), Calls{"RefillStationList"});

    // The window is still open, but nothing was added, so its list is not filled again.
    w.stations.ApplyStationList(listOf(4));
    EXPECT_EQ(w.recorder.take(), Calls{});
}

TEST(StationListTest, RecordWithoutCodeIsSkipped)
{
    StationWorld w;
    // The skipped record still uses up its position: preset 1 stays empty and Axis lands in preset
    // 2 instead of moving up.
    w.stations.ApplyStationList({{"", "Nameless"}, {"axis", "Axis"}});
    EXPECT_TRUE(w.settings.presets[0].isEmpty());
    EXPECT_EQ(w.presetName(2), "Axis");
    EXPECT_EQ(w.catalogueNames(), std::vector<std::string>{"Axis"});
}

TEST(SortCatalogueTest, CaseInsensitiveAndStable)
{
    StationWorld w;
    w.addStation("axis", "beta");
    w.addStation("ampp", "alpha");
    w.addStation("alph", "Gamma");
    w.addStation("nova", "ALPHA");
    w.addStation("tcut", "Alpha");
    // Three of the names differ only in case. They have to come out in the order they were added
    // (ampp, nova, tcut); an unstable sort could swap their spellings.
    SortCatalogue(w.catalogue);
    EXPECT_EQ(w.catalogueNames(),
              (std::vector<std::string>{"alpha", "ALPHA", "Alpha", "beta", "Gamma"}));
}

TEST(SortCatalogueTest, FollowsTheLocaleCollationNotByteOrder)
{
    // The default locale is shared by the whole process. It is put back before the expectation, so
    // later tests sort as they did before.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    StationWorld w;
    w.addStation("axis", "Zebra");
    w.addStation("ampp", "\xc3\x84rger"); // "Ärger" in UTF-8
    w.addStation("alph", "Bass");
    // In byte order the first byte of the umlaut, 0xC3, comes after 'Z' (0x5A) and the name would
    // be last. German collation places it with the A names, so it is first.
    SortCatalogue(w.catalogue);
    QLocale::setDefault(saved);
    EXPECT_EQ(w.catalogueNames(), (std::vector<std::string>{"\xc3\x84rger", "Bass", "Zebra"}));
}

TEST(StationDescriptionTest, KnownAndUnknownCodes)
{
    EXPECT_EQ(StationDescription("reds"), "Mellow Drum n Bass and Jungle riddims");
    EXPECT_EQ(StationDescription("plik"), "User station");
    EXPECT_EQ(StationDescription("mysn"), "Your personal station");
    // The lookup is case-sensitive, and a code without a description gives an empty string instead
    // of an error.
    EXPECT_EQ(StationDescription("AXIS"), "");
    EXPECT_EQ(StationDescription(""), "");
}

TEST(CurrentStationRecordTest, FallsBackToTheFirstEntry)
{
    StationWorld w;
    // An empty catalogue has no first entry to fall back to, so callers must be ready for a null
    // pointer.
    EXPECT_EQ(w.stations.CurrentStationRecord(), nullptr);
    w.addStation("axis", "Axis");
    CStation& amp = w.addStation("ampp", "Amp");
    w.setCurrent("ampp", "Amp");
    // Comparing addresses shows that the catalogue's own record is returned, not a copy.
    EXPECT_EQ(w.stations.CurrentStationRecord(), &amp);
    w.setCurrent("zzzz", "Gone");
    EXPECT_EQ(w.stations.CurrentStationRecord()->code, "axis");
}

// --- station information ------------------------------------------------------------

TEST(StationInfoTest, FirstOfAConnectionSkipsTheBannerLaterOnesFinishIt)
{
    StationWorld w;
    w.goOnline();
    w.connection.firstStationInfo = true;
    w.setPreset(2, "axis", "Axis");
    w.recorder.stationsWindowOpen = true;
    std::vector<uint8_t> table;
    putTrackRecord(table, 7, 3, 4, 9);

    // The third argument becomes the station's userStationId and the fourth its noRepeatWindow.
    // The fifth goes with the number of records in the table, here one.
    w.stations.ApplyStationInfo("axis", "Axis", 0, 6, 1, table);
    // Preset 2 carries the name of the station that has just become current, so its button
    // latches. No FinishBanner appears while firstStationInfo is set; the call then clears the
    // flag for the next one.
    EXPECT_EQ(w.recorder.take(),
              (Calls{"RefillStationList", "Ready", "DrawStationName", "Latch 2"}));
    EXPECT_FALSE(w.connection.firstStationInfo);
    ASSERT_EQ(w.catalogue.size(), 1);
    // This reference is used again after the second call, which works because the known station is
    // updated in place and not replaced.
    const CStation& axis = *w.catalogue.stations()[0];
    EXPECT_EQ(axis.noRepeatWindow, 6);
    ASSERT_EQ(axis.trackCount(), 1);
    EXPECT_EQ(axis.tracks[0]->trackId, 7);
    EXPECT_EQ(fieldText(w.settings.currentStation.code), "axis");

    // The same station again, renamed by the server, as a user station.
    w.stations.ApplyStationInfo("axis", "Axis Two", 3, 6, 1, table);
    // The preset still says "Axis" while the current station is now "Axis Two". Buttons are
    // matched by name, so number 2 is released.
    EXPECT_EQ(w.recorder.take(), (Calls{"RefillStationList", "FinishBanner", "Ready",
                                        "DrawStationName", "Release 2"}));
    EXPECT_EQ(axis.name, "Axis Two");
    EXPECT_EQ(axis.userStationId, 3);
    EXPECT_EQ(w.settings.currentStation.userStationId, 3);
}

TEST(StationInfoTest, NewStationGoesToTheFrontAndTheCurrentQueueIsCleared)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    CStation& amp = w.addStation("ampp", "Amp");
    w.setCurrent("axis", "Axis");
    // The waiting event belongs to Amp, the station about to become current, not to Axis, which is
    // current now. Its queue must be emptied and eventRunning reset with it.
    amp.schedule.push_back(std::make_unique<CTrackEvent>(w.stations, 1));
    w.connection.eventRunning = true;
    w.stations.ApplyStationInfo("ampp", "Amp", 0, 0, 0, {});
    EXPECT_TRUE(amp.schedule.empty());
    EXPECT_FALSE(w.connection.eventRunning);
    EXPECT_EQ(w.stations.CurrentStationRecord(), &amp);

    // A new station is inserted at the front without sorting: Oscillator stands before Amp and
    // Axis, though by name it would come last.
    w.stations.ApplyStationInfo("oscl", "Oscillator", 0, 0, 0, {});
    EXPECT_EQ(w.catalogue.stations().front()->code, "oscl");
    EXPECT_EQ(w.catalogue.size(), 3);
}

TEST(StationInfoTest, MyStationKeepsItsLocalTable)
{
    StationWorld w;
    CStation& my = w.addStation("mysn", "MyStation");
    my.tracks.push_back(std::make_unique<TrackInfo>());
    my.tracks[0]->trackId = 55;
    std::vector<uint8_t> table;
    putTrackRecord(table, 1, 1, 1, 1);
    // The message carries a table with track 1, but for the code mysn the local track 55 stays.
    // The other values still apply, as the new window of 4 shows.
    w.stations.ApplyStationInfo("mysn", "MyStation", 0, 4, 1, table);
    ASSERT_EQ(my.trackCount(), 1);
    EXPECT_EQ(my.tracks[0]->trackId, 55);
    EXPECT_EQ(my.noRepeatWindow, 4);
}

// --- removal ----------------------------------------------------------------------

TEST(RemoveStationTest, ServiceStationPostsANoticeAndClearsItsPresets)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.addStation("core", "Core");
    w.setPreset(1, "core", "Core");
    w.setPreset(3, "core", "Core");
    w.setPreset(4, "core", "Core", 8); // same code, other id: stays
    w.recorder.stationsWindowOpen = true;
    // Code and user station id must both match. Presets 1 and 3 have id 0 and are emptied; preset
    // 4 has id 8 and keeps its name on the button.
    w.stations.RemoveStation("core", 0);
    EXPECT_EQ(w.recorder.take(),
              (Calls{"AddPanelMessage \"Core is not a station.\" 1 0", "RefillStationList",
                     "RefreshPresetButtons [] [] [] [Core] []"}));
    EXPECT_EQ(w.catalogueNames(), std::vector<std::string>{"Axis"});
    EXPECT_EQ(w.settings.presets[0].userStationId, 0);
    EXPECT_EQ(w.presetName(4), "Core");
}

TEST(RemoveStationTest, UserStationGoesQuietlyAndAMismatchedIdKeepsTheStation)
{
    StationWorld w;
    w.addStation("plik", "Jo's Mix", 12);
    w.setPreset(5, "plik", "Jo's Mix", 12);

    // Id 13 matches neither the catalogue entry nor the preset, both of which have 12, so both
    // stay.
    w.stations.RemoveStation("plik", 13);
    EXPECT_EQ(w.catalogue.size(), 1);
    EXPECT_EQ(w.presetName(5), "Jo's Mix");
    // Drops whatever the mismatched call logged, so that the last expectation sees only the real
    // removal.
    w.recorder.take();

    w.stations.RemoveStation("plik", 12);
    EXPECT_TRUE(w.catalogue.empty());
    EXPECT_TRUE(w.settings.presets[4].isEmpty());
    // A user station is removed without a panel message, and with the stations window closed there
    // is no list to refill. Only the buttons change.
    EXPECT_EQ(w.recorder.take(), Calls{"RefreshPresetButtons [] [] [] [] []"});
}

// --- choosing a station -------------------------------------------------------------

TEST(SelectStationTest, ConnectedAsksTheServerUnlessAlreadyCurrent)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.addStation("plik", "Jo's Mix", 12);
    w.setCurrent("axis", "Axis");
    w.goOnline();
    // Axis is already current, so this call sends nothing; the single TuneStation below comes from
    // the next one.
    w.stations.SelectStationByName("Axis");
    w.stations.SelectStationByName("Jo's Mix");
    EXPECT_EQ(w.recorder.take(), Calls{"TuneStation plik 12"});
    // While connected, choosing only sends a request. The current station stays Axis here;
    // ApplyStationInfo is what changes it.
    EXPECT_EQ(fieldText(w.settings.currentStation.code), "axis");
}

TEST(SelectStationTest, DisconnectedMakesItCurrentAndConnects)
{
    StationWorld w;
    CStation& axis = w.addStation("axis", "Axis");
    // An event left from earlier must not survive the choice: the queue and eventRunning are both
    // cleared when the station is made current locally.
    axis.schedule.push_back(std::make_unique<CTrackEvent>(w.stations, 1));
    w.connection.eventRunning = true;
    w.stations.SelectStationByName("Axis");
    EXPECT_EQ(w.recorder.take(), Calls{"Connect"});
    EXPECT_EQ(fieldText(w.settings.currentStation.name), "Axis");
    EXPECT_TRUE(axis.schedule.empty());
    EXPECT_FALSE(w.connection.eventRunning);
}

TEST(SelectStationTest, UnknownNamesShowTheirMessage)
{
    struct Case
    {
        const char* name;
        const char* message;
    };
    // Neither name is in the catalogue. MyStation gets its own message because it is missing for a
    // different reason than a mistyped name.
    for (const Case& c :
         {Case{"Nowhere", "Not a valid station"},
          Case{"MyStation", "You need more songs in MyStation before you can select it."}}) {
        SCOPED_TRACE(c.name);
        StationWorld w;
        w.addStation("axis", "Axis");
        w.setCurrent("axis", "Axis");
        w.goOnline();
        w.recorder.latched[1] = true; // the clicked-in look of a stale preset
        w.stations.SelectStationByName(c.name);
        EXPECT_EQ(w.prompts.messageBoxes, std::vector<std::string>{c.message});
        // latched[1] is button 2. Its preset is empty and cannot match the current station, so a
        // failed choice also puts the buttons right.
        EXPECT_EQ(w.recorder.take(), Calls{"Release 2"});
        EXPECT_EQ(fieldText(w.settings.currentStation.code), "axis");
    }
}

TEST(PresetClickTest, DisconnectedReleasesOthersAndConnectsToTheStation)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.setPreset(1, "axis", "Axis");
    w.setPreset(2, "ampp", "Amp");
    w.recorder.latched = {true, true, false, true, false}; // 1 was just clicked
    w.stations.OnPresetClicked(1);
    // Button 1 was latched by the click itself and stays so, hence no call for it. Only the other
    // latched buttons, 2 and 4, are released.
    EXPECT_EQ(w.recorder.take(), (Calls{"Release 2", "Release 4", "Connect"}));
    EXPECT_EQ(fieldText(w.settings.currentStation.code), "axis");
}

TEST(PresetClickTest, NameInNoCatalogueEntryLeavesAllButtonsReleased)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.setPreset(2, "ampp", "Amp");
    w.recorder.latched = {false, true, false, false, false};
    w.stations.OnPresetClicked(2);
    EXPECT_EQ(w.prompts.messageBoxes, std::vector<std::string>{"Not a valid station"});
    // The clicked button is released as well, since its station could not be chosen. An array
    // initialised with {} is all false.
    EXPECT_EQ(w.recorder.latched, (std::array<bool, 5>{}));
}

TEST(PresetClickTest, ConnectedCurrentStationSendsNothing)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.setPreset(3, "axis", "Axis");
    w.setCurrent("axis", "Axis");
    w.goOnline();
    w.recorder.latched[2] = true;
    w.stations.OnPresetClicked(3);
    // Button 3 is already latched and its station is current, so neither a tune request nor a
    // button call is needed.
    EXPECT_EQ(w.recorder.take(), Calls{});
}

TEST(PresetClickTest, APresetOfTheSameNameAsTheCurrentOneLeavesTheLatchWhereItWas)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.setPreset(1, "axis", "Axis");
    w.setPreset(2, "axis", "Axis");
    w.setCurrent("axis", "Axis");
    w.goOnline();
    w.recorder.latched = {true, true, false, false, false}; // 2 was just clicked
    w.stations.OnPresetClicked(2);
    const Calls calls = w.recorder.take();
    // Only the absence of a call starting with "Tune" is checked, together with the final latches;
    // the exact button calls on the way are left open.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("Tune", 0) == 0; }));
    // With two presets of the same name the lower number holds the latch, so it stays at button 1
    // although 2 was clicked.
    EXPECT_EQ(w.recorder.latched, (std::array<bool, 5>{true, false, false, false, false}));
}

TEST(PresetClickTest, UserStationPreset)
{
    // Connected: asked for without comparing with the current station.
    StationWorld on;
    on.setPreset(4, "plik", "Jo's Mix", 12);
    on.setCurrent("plik", "Jo's Mix", 12);
    on.goOnline();
    // The same user station is already current, yet the request goes out. It also needs no
    // catalogue entry, as this world has none.
    on.stations.OnPresetClicked(4);
    EXPECT_EQ(on.recorder.take(), Calls{"TuneStation plik 12"});

    // Disconnected: the plik slot takes the preset's station, which becomes current.
    StationWorld off;
    CStation& plik = off.addStation("plik", "Someone Else", 3);
    off.setPreset(4, "plik", "Jo's Mix", 12);
    off.stations.OnPresetClicked(4);
    EXPECT_EQ(off.recorder.take(), Calls{"Connect"});
    // The existing plik record is overwritten, not joined by a second one: the reference taken
    // before the click now shows the new name and id 12 in place of 3.
    EXPECT_EQ(plik.name, "Jo's Mix");
    EXPECT_EQ(plik.userStationId, 12);
    EXPECT_EQ(off.settings.currentStation.userStationId, 12);
    EXPECT_EQ(fieldText(off.settings.currentStation.name), "Jo's Mix");
}

TEST(PresetClickTest, PresetNumbersOutsideOneToFiveAreIgnored)
{
    StationWorld w;
    // 0 and 6 are the nearest numbers outside the range. They must return before any preset is
    // read, as they would index presets[-1] and presets[5].
    w.stations.OnPresetClicked(0);
    w.stations.OnPresetClicked(6);
    EXPECT_EQ(w.recorder.take(), Calls{});
    EXPECT_TRUE(w.prompts.messageBoxes.empty());
}

TEST(SyncPresetsTest, OnlyTheFirstPresetWithTheCurrentNameLatches)
{
    StationWorld w;
    w.setPreset(1, "ampp", "Amp");
    w.setPreset(2, "axis", "Axis");
    w.setPreset(4, "axis", "Axis");
    w.setCurrent("axis", "Axis");
    w.goOnline();
    w.recorder.latched[0] = true;
    w.stations.SyncPresetButtons();
    EXPECT_EQ(w.recorder.take(), (Calls{"Release 1", "Latch 2"}));
    // Only differences are sent to the buttons, so a second run with nothing changed makes no
    // calls.
    w.stations.SyncPresetButtons();
    EXPECT_EQ(w.recorder.take(), Calls{});

    // The user pressed the later one: it is released, the lower one stays.
    w.recorder.latched[3] = true;
    w.stations.SyncPresetButtons();
    EXPECT_EQ(w.recorder.take(), Calls{"Release 4"});

    // Disconnected, everything is released.
    w.connection.playerMode = PlayerMode::Idle;
    w.stations.SyncPresetButtons();
    EXPECT_EQ(w.recorder.take(), Calls{"Release 2"});
}

TEST(SyncPresetsTest, ComparesByNameAndNeverLatchesAnEmptyPreset)
{
    StationWorld w;
    w.setPreset(3, "zzzz", "Axis"); // another code, same name
    w.setCurrent("axis", "Axis");
    w.goOnline();
    w.stations.SyncPresetButtons();
    EXPECT_EQ(w.recorder.take(), Calls{"Latch 3"});

    StationWorld empty;
    // The current name and all preset names are empty here, so a plain comparison would match
    // preset 1. Empty presets have to be left out first.
    empty.goOnline(); // no current station yet, five empty presets
    empty.stations.SyncPresetButtons();
    EXPECT_EQ(empty.recorder.take(), Calls{});
}

// --- listening minutes and the usage report ----------------------------------------

TEST(ListeningTest, MinuteGoesToTheStationNamedCurrent)
{
    StationWorld w;
    CStation& axis = w.addStation("axis", "Axis");
    // The code matches nothing, but the name does, and the name decides: both minutes go to Axis.
    w.setCurrent("zzzz", "Axis");
    w.stations.TickListeningMinute();
    w.stations.TickListeningMinute();
    EXPECT_EQ(axis.listeningMinutes, 2);
    // Now the code matches and the name does not, so the minute is dropped. The first-entry
    // fallback of CurrentStationRecord must not be used here, or Axis would get a third minute.
    w.setCurrent("axis", "Nobody");
    w.stations.TickListeningMinute();
    EXPECT_EQ(axis.listeningMinutes, 2);
}

TEST(ListeningTest, UsageReportHoldsTheFiveMostListenedMostFirst)
{
    StationWorld w;
    const std::pair<const char*, int> minutes[] = {{"axis", 5},  {"ampp", 40}, {"alph", 0},
                                                   {"nova", 12}, {"tcut", 12}, {"popo", 90},
                                                   {"frng", 3}};
    for (auto [code, m] : minutes)
        w.addStation(code, code).listeningMinutes = m;
    w.stations.sendStationUsage();
    // Of seven stations, those with 3 and 0 minutes fall out. Nova and tcut tie at 12 and keep
    // their catalogue order.
    EXPECT_EQ(w.recorder.take(), Calls{"StationUsage popo=90 ampp=40 nova=12 tcut=12 axis=5"});

    StationCatalogue two;
    two.append(std::make_unique<CStation>("axis", "Axis", 0));
    // With fewer than five stations all are reported, even one with 0 minutes; an empty catalogue
    // gives an empty report.
    EXPECT_EQ(StationUsageReport(two), (std::vector<StationUsage>{{"axis", 0}}));
    EXPECT_TRUE(StationUsageReport(StationCatalogue{}).empty());
}

} // namespace
} // namespace velkari::test
