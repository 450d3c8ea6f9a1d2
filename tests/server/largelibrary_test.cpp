// A library of more stations than one station list can carry, through the player's
// own connection and catalogue and the real service: every station reaches the
// catalogue, and the last of them can be tuned like the first.

#include "listeningrig.h"

#include <gtest/gtest.h>

namespace velkari::server::test {
namespace {

TEST(LargeLibrary, EveryStationReachesTheCatalogueAndCanBeTuned)
{
    for (int stations : {1000, 5000}) {
        SCOPED_TRACE(stations);
        ListeningRig rig(1, 0.0, 45, 10, stations - 1);
        for (int i = 0; i < 20 * 30 && !(rig.listening() && rig.sounding()); ++i)
            rig.tick();
        ASSERT_TRUE(rig.listening());
        // The lists follow one another through the acknowledgements: a few ticks more.
        for (int i = 0; i < 20 * 10 && rig.catalogue().size() < stations; ++i)
            rig.tick();
        EXPECT_EQ(rig.catalogue().size(), stations);

        const std::string last = "Station " + std::to_string(stations - 2) + " of many";
        rig.stations().SelectStationByName(last);
        for (int i = 0; i < 20 * 10 && fieldText(rig.settings().currentStation.name) != last; ++i)
            rig.tick();
        EXPECT_EQ(fieldText(rig.settings().currentStation.name), last);
        EXPECT_TRUE(rig.prompts().messageBoxes.empty());
    }
}

} // namespace
} // namespace velkari::server::test
