// The schedule queue and the three event kinds.

#include "stations/scheduleevents.h"
#include "stationworld.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using Calls = std::vector<std::string>;

// A connected world on station "axis" with tracks 100, 101, 102 (artists 1, 2, 3).
struct ScheduleWorld : StationWorld
{
    // The rest of the settings record is zero from StationWorld, so lastArtist starts at 0 and no
    // artist counts as a repeat at the first draw.
    ScheduleWorld()
    {
        CStation& s = addStation("axis", "Axis");
        for (int i = 0; i < 3; ++i) {
            auto t = std::make_unique<TrackInfo>();
            t->trackId = 100 + i;
            t->artistId = 1 + i;
            t->title = "Song " + std::to_string(i);
            s.tracks.push_back(std::move(t));
        }
        setCurrent("axis", "Axis");
        goOnline();
        // A counter above 0 matters because a lastPlayed of 0 reads as not played yet. Track 100,
        // stamped 40 by its first draw, is then kept out of the next one, since 40 - 40 = 0 is
        // inside the window of 2.
        settings.playCounter = 40;
        stations.setTrackDraw([](int) { return 0; }); // the first track with weight
    }
    // Dereferences the lookup unchecked, so the station must be in the catalogue. It gives the
    // live station, so changes made through it are seen by the code under test.
    CStation& axis() { return *catalogue.FindStationByCode("axis"); }
};

TEST(ScheduleTest, EmptyCatalogueShowsTheNotice)
{
    StationWorld w;
    w.stations.EnqueueEvent(0, 1);
    EXPECT_EQ(w.prompts.notices, std::vector<std::string>{"ERROR: no current station"});
    EXPECT_EQ(w.recorder.take(), Calls{});
    EXPECT_EQ(w.connection.runningEvent, nullptr);
}

TEST(ScheduleTest, TrackEventChoosesAnnouncesAndBecomesCurrent)
{
    ScheduleWorld w;
    w.stations.EnqueueEvent(0, 1);
    EXPECT_EQ(w.recorder.take(),
              (Calls{"TrackChosen 100", "ClearTicker", "RemovePanelMessages 16", "Ready"}));
    ASSERT_NE(w.connection.currentTrack, nullptr);
    EXPECT_EQ(w.connection.currentTrack->title, "Song 0");
    EXPECT_NE(w.connection.currentTrack.get(), w.axis().tracks[0].get()); // a copy
    // The table's own entry gets the play counter, while the connection holds a separate copy.
    // Later draws read the stamp in the table.
    EXPECT_EQ(w.axis().tracks[0]->lastPlayed, 40);
    EXPECT_EQ(w.settings.lastArtist, 1);
    EXPECT_TRUE(w.connection.eventRunning);
    EXPECT_FALSE(w.stations.runningEventUsesPane());
    EXPECT_TRUE(w.axis().schedule.empty());
}

// Kind 1 starts at once because nothing runs, while kinds 0 and 2 wait in order of arrival. At a
// change-over the new event's calls come before the ClosePane of the old one, so the order inside
// the expected lists matters.
TEST(ScheduleTest, EventsQueueWhileOneRunsAndStartBeforeTheOldOneFinishes)
{
    ScheduleWorld w;
    w.stations.EnqueueEvent(1, 5);
    w.stations.EnqueueEvent(0, 6);
    w.stations.EnqueueEvent(2, 7);
    EXPECT_EQ(w.recorder.take(), (Calls{"PaneEventStarted 5", "OpenPane", "Ready"}));
    EXPECT_EQ(w.axis().schedule.size(), 2u);
    EXPECT_TRUE(w.stations.runningEventUsesPane());

    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{"PresentPictureWhenReady"});

    w.stations.StartNextEvent(); // the pane event's stream has ended
    EXPECT_EQ(w.recorder.take(), (Calls{"TrackChosen 100", "ClearTicker", "RemovePanelMessages 16",
                                        "Ready", "ClosePane"}));

    w.stations.StartNextEvent();
    EXPECT_EQ(w.recorder.take(),
              (Calls{"PaneRecallStarted 7", "ShowAgainIfShownOnce", "OpenPane", "Ready"}));
    EXPECT_TRUE(w.stations.runningEventUsesPane());

    w.stations.tickRunningEvent();
    w.stations.StartNextEvent(); // its stream ended with nothing queued: it is over
    // The recorder was not emptied after the tick, so these three calls cover both the tick and
    // the end of the event.
    EXPECT_EQ(w.recorder.take(), (Calls{"ReleaseBanner", "ClosePane", "Ready"}));
    EXPECT_FALSE(w.stations.runningEventUsesPane());
    EXPECT_FALSE(w.connection.eventRunning);

    w.stations.EnqueueEvent(0, 8); // nothing runs: it starts on arrival
    // Track 100 is still stamped with the unchanged counter 40, and its last play is inside the
    // window, so the draw passes on to track 101.
    EXPECT_EQ(w.recorder.take(),
              (Calls{"TrackChosen 101", "ClearTicker", "RemovePanelMessages 16", "Ready"}));
}

TEST(ScheduleTest, ATrackShorterThanTheLeadEndsAndTheNextEventStartsOnArrival)
{
    // A 0.05 s track, and a server that sends each event only after the last ended.
    ScheduleWorld w;
    for (int event = 1; event <= 3; ++event) {
        w.stations.EnqueueEvent(0, event);
        Calls calls = w.recorder.take();
        // Stops the test here if nothing was recorded, since front() on an empty vector is
        // undefined.
        ASSERT_EQ(calls.size(), 4u) << event;
        // Only the prefix is compared because the id changes. With the counter at 40, 41 and 42
        // the choices are 100, 101 and 100 again, as 42 - 40 has then reached the window of 2.
        EXPECT_EQ(calls.front().rfind("TrackChosen", 0), 0u) << event;
        w.clock.advanceMs(50);
        w.stations.tickRunningEvent();
        w.stations.StartNextEvent(); // the stream has ended
        EXPECT_EQ(w.recorder.take(), Calls{"Ready"});
        EXPECT_FALSE(w.connection.eventRunning);
        w.settings.playCounter += 1;
    }
    // The tracks that ended early are never reported, however long the wait.
    w.clock.advanceSeconds(60);
    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{});
}

TEST(ScheduleTest, UnknownKindQueuesNothingButStillStartsAWaitingEvent)
{
    ScheduleWorld w;
    w.stations.EnqueueEvent(3, 1);
    EXPECT_EQ(w.recorder.take(), Calls{});

    // Pushing into the schedule directly skips the start that EnqueueEvent() would make, which
    // leaves an event waiting while nothing runs.
    w.axis().schedule.push_back(std::make_unique<CPaneEvent>(w.stations, 2));
    w.stations.EnqueueEvent(-1, 3);
    EXPECT_EQ(w.recorder.take(), (Calls{"PaneEventStarted 2", "OpenPane", "Ready"}));
}

TEST(ScheduleTest, ChangingStationDropsTheQueueAndTheNextEventStartsAtOnce)
{
    ScheduleWorld w;
    w.stations.EnqueueEvent(0, 1);
    w.stations.EnqueueEvent(0, 2);
    ASSERT_EQ(w.axis().schedule.size(), 1u);
    w.recorder.take();

    // The same station code is applied again with no tracks, and that is enough to drop the
    // waiting event.
    w.stations.ApplyStationInfo("axis", "Axis", 0, 0, 0, {});
    EXPECT_TRUE(w.axis().schedule.empty());
    w.recorder.take();
    // Event 1 must no longer count as running, otherwise this pane event would only be queued and
    // record nothing.
    w.stations.EnqueueEvent(1, 3);
    EXPECT_EQ(w.recorder.take(), (Calls{"PaneEventStarted 3", "OpenPane", "Ready"}));
}

TEST(ScheduleTest, PlayedReportAfterThirtySecondsOnce)
{
    ScheduleWorld w;
    w.stations.EnqueueEvent(0, 1);
    w.recorder.take();
    w.clock.advanceSeconds(29);
    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{});

    w.clock.advanceSeconds(1);
    w.stations.tickRunningEvent();
    // The track has now run for 70 s. The recorder is emptied once after both ticks, so a single
    // entry shows that the report is not repeated.
    w.clock.advanceSeconds(40);
    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{"TrackPlayed 100 axis"});
}

TEST(ScheduleTest, TrackEndingEarlyIsNeverReported)
{
    ScheduleWorld w;
    w.stations.EnqueueEvent(0, 1);
    w.stations.EnqueueEvent(0, 2);
    w.clock.advanceSeconds(12);
    w.stations.StartNextEvent(); // the stream ended after 12 s
    w.recorder.take();
    // Event 2 arrived at 0 s but started at 12 s, so 41 s on the clock is only 29 s of its play.
    // Counting from arrival, or a timer left over from track 100, would report here.
    w.clock.advanceSeconds(29);
    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{});
    w.clock.advanceSeconds(1);
    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{"TrackPlayed 101 axis"});
}

TEST(ScheduleTest, TrackEventWithoutTracksChoosesAndReportsNothing)
{
    StationWorld w;
    w.addStation("axis", "Axis");
    w.setCurrent("axis", "Axis");
    w.goOnline();
    w.stations.EnqueueEvent(0, 1);
    // Ready is still sent for an empty table, while the calls that go with a chosen track are left
    // out and currentTrack stays null.
    EXPECT_EQ(w.recorder.take(), Calls{"Ready"});
    EXPECT_EQ(w.connection.currentTrack, nullptr);
    w.clock.advanceSeconds(60);
    w.stations.tickRunningEvent();
    EXPECT_EQ(w.recorder.take(), Calls{});
}

TEST(ScheduleTest, ChosenTrackStaysOutUntilTheWindowHasPassed)
{
    // Three tracks: the window is 2. Chosen at counter K, the track is left out of
    // every draw while the counter is below K + 2, whatever the millisecond.
    ScheduleWorld w;
    w.settings.lastArtist = 0;
    w.stations.EnqueueEvent(0, 1);
    TrackInfo* first = w.axis().tracks[0].get();
    ASSERT_EQ(first->lastPlayed, 40);
    for (int counter : {40, 41}) {
        w.settings.playCounter = counter;
        for (int r = 0; r < 1000; ++r) {
            w.stations.setTrackDraw([r](int total) { return r % total; });
            // PickTrack() writes the artist it chose into lastArtist, and the event above left
            // artist 1 there. Clearing it before each draw makes the window the only rule that can
            // keep the track out.
            w.settings.lastArtist = 0;
            ASSERT_NE(w.stations.PickTrack(w.axis()), first) << counter << " " << r;
        }
    }
    w.settings.playCounter = 42;
    w.settings.lastArtist = 0;
    w.stations.setTrackDraw([](int) { return 0; });
    EXPECT_EQ(w.stations.PickTrack(w.axis()), first);
}

} // namespace
} // namespace velkari::test
