/*
 * Checks the decisions behind the stations window without any widget, by calling
 * StationsWindowActions on a StationWorld. Rows are catalogue positions and presets count from 1.
 * Being connected decides the path: choosing another station then sends a tune request and leaves
 * the current station as it was, while offline the choice is stored as current and a connection is
 * requested. The results of listenTo() and presetClicked() tell whether the window should close.
 */
#include "stations/stationswindowactions.h"
#include "stationworld.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using Calls = std::vector<std::string>;

struct WindowWorld : StationWorld
{
    WindowWorld()
    {
        addStation("axis", "Axis");
        addStation("nova", "Nova");
        setCurrent("axis", "Axis");
    }
    StationsWindowActions actions{stations};
};

TEST(StationsWindowListen, AsksTheServerOrConnectsAndAlwaysCloses)
{
    struct Case
    {
        const char* name;
        bool online;
        int row;
        Calls calls;
        const char* current;
        std::vector<std::string> boxes;
    } cases[] = {
        {"current while connected", true, 0, {}, "axis", {}},
        {"other while connected", true, 1, {"TuneStation nova 0"}, "axis", {}},
        {"current while offline", false, 0, {"Connect"}, "axis", {}},
        {"other while offline", false, 1, {"Connect"}, "nova", {}},
        {"row past the catalogue", true, 2, {}, "axis", {"Too few stations!"}},
    };
    // Each case gets a fresh world, since a call can change the current station and leave recorded
    // calls behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWorld w;
        if (c.online)
            w.goOnline();
        // Row 2 is past the two stations, yet the result is still true: the message box appears
        // and the window closes all the same.
        EXPECT_TRUE(w.actions.listenTo(c.row));
        EXPECT_EQ(w.recorder.take(), c.calls);
        EXPECT_EQ(fieldText(w.settings.currentStation.code), c.current);
        EXPECT_EQ(w.prompts.messageBoxes, c.boxes);
    }
}

TEST(StationsWindowPresets, ClickTunesOrConnectsUnlessEmpty)
{
    struct Case
    {
        const char* name;
        bool online;
        int preset;
        bool closes;
        Calls calls;
        const char* current;
    } cases[] = {
        {"empty preset", true, 3, false, {}, "axis"},
        {"current station while connected", true, 1, true, {}, "axis"},
        {"other station while connected", true, 2, true, {"TuneStation plik 42"}, "axis"},
        {"offline", false, 2, true, {"Connect"}, "plik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWorld w;
        w.setPreset(1, "axis", "Axis");
        // No station plik is in the catalogue, so the preset has to work from its own stored code
        // and id.
        w.setPreset(2, "plik", "Friday Mix", 42);
        if (c.online)
            w.goOnline();
        EXPECT_EQ(w.actions.presetClicked(c.preset), c.closes);
        EXPECT_EQ(w.recorder.take(), c.calls);
        EXPECT_EQ(fieldText(w.settings.currentStation.code), c.current);
    }
}

TEST(StationsWindowPresets, DropStoresTheStationAndALostDragChangesNothing)
{
    WindowWorld w;
    // Inserted in front, MyStation becomes row 0, the row that choiceAt(0) reads below.
    w.catalogue.insertFront(std::make_unique<CStation>("mysn", "MyStation", 0, &w.settings));
    w.setPreset(4, "nova", "Nova");
    auto dragged = w.actions.choiceAt(0);
    ASSERT_TRUE(dragged);
    w.actions.assignPreset(4, &*dragged);
    EXPECT_EQ(w.presetCode(4), "mysn");
    EXPECT_EQ(w.presetName(4), "MyStation");
    EXPECT_EQ(w.settings.presets[3].userStationId, 0);

    // A null choice stands for a drag whose station was lost: a message appears and preset 5, at
    // index 4, stays empty.
    w.actions.assignPreset(5, nullptr);
    EXPECT_EQ(
        w.prompts.messageBoxes,
        std::vector<std::string>{"I can't find this station. This should not have happened."});
    EXPECT_TRUE(w.settings.presets[4].isEmpty());
}

TEST(StationsWindowUserStation, NeedsAConnectionAndANameToSend)
{
    WindowWorld w;
    EXPECT_FALSE(w.actions.mayOpenUserStation());
    EXPECT_EQ(w.prompts.messageBoxes,
              std::vector<std::string>{
                  "You must be connected to Velkari before opening a user station."});

    w.goOnline();
    EXPECT_TRUE(w.actions.mayOpenUserStation());
    EXPECT_TRUE(w.actions.openUserStation("Friday Mix"));
    EXPECT_EQ(w.actions.lastUserStationName(), "Friday Mix");
    EXPECT_EQ(w.recorder.take(), Calls{"OpenUserStation Friday Mix"});

    // An empty name sends nothing and gives false, but it still replaces the remembered name.
    EXPECT_FALSE(w.actions.openUserStation(""));
    EXPECT_EQ(w.actions.lastUserStationName(), "");
    EXPECT_TRUE(w.recorder.take().empty());
}

} // namespace
} // namespace velkari::test
