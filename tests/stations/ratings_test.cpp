/*
 * Checks the commands that act on the playing track: rating it, reviewing its artist and opening
 * service pages. A rating must reach the current track, the history and the station's own track,
 * since the display, MyStation's weights and the next choice read different copies. Commands that
 * need a connection or a track are also run without them, to check which message appears and that
 * no request is sent.
 */
#include "listenerworld.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using Calls = std::vector<std::string>;

TEST(RateCurrentTrack, SendsTheChangeAndSteersTheNextChoice)
{
    ListenerWorld w;
    w.goOnline();
    CStation& axis = w.addStation("axis", "Axis");
    w.setCurrent("axis", "Axis");
    std::vector<uint8_t> table;
    // Two records, matching the count given to LoadTrackTable; the second track stays unrated for
    // the weight comparison at the end.
    putTrackRecord(table, 345, 5, 5, 7);
    putTrackRecord(table, 346, 5, 5, 8);
    LoadTrackTable(axis, 2, table);
    // Gives the track a history entry, which is read back through a pointer below.
    w.history.TouchHistory(345, 1);
    w.playTrack(345, "Song");

    w.commands.RateCurrentTrack(7);
    w.commands.RateCurrentTrack(4);
    // RateTrack carries the id, the old rating and the new one. The first change starts from -1,
    // unrated; the second starts from 7, so the first had already been stored.
    EXPECT_EQ(w.recorder.take(), (Calls{"CheckRatingMenu 7", "RateTrack 345 -1 7",
                                        "CheckRatingMenu 4", "RateTrack 345 7 4"}));
    EXPECT_EQ(w.connection.currentTrack->userRating, 4);
    EXPECT_EQ(w.history.lastEntryFor(345)->userRating, 4);
    EXPECT_EQ(axis.tracks[0]->userRating, 4);

    // Following the user's ratings, a track rated 0 has no weight left.
    w.settings.ratingMode = 0;
    w.commands.RateCurrentTrack(0);
    // Weight 0 takes the track out of the choice, while its unrated neighbour can still be drawn.
    EXPECT_EQ(w.stations.Weight(*axis.tracks[0], 0, false), 0);
    EXPECT_GT(w.stations.Weight(*axis.tracks[1], 0, false), 0);
}

TEST(RateCurrentTrack, WithoutATrackDoesNothing)
{
    ListenerWorld w;
    w.goOnline();
    w.commands.RateCurrentTrack(5);
    // Even the menu tick is left alone when there is no track.
    EXPECT_TRUE(w.recorder.take().empty());
}

// A new rating changes a weight that listeners of the published station depend on. It is sent only
// if the station is public and the rated track is in it.
TEST(RateCurrentTrack, RepublishesAPublicMyStationHoldingTheTrack)
{
    struct Case
    {
        const char* name;
        int trackId;
        bool isPublic;
        std::size_t publications;
    } cases[] = {
        {"public, track in MyStation", 105, true, 1},
        {"public, other track", 999, true, 0},
        {"private, track in MyStation", 105, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        w.goOnline();
        w.fillMyStation(20);
        w.makeMyStation();
        w.setCurrent("mysn", "MyStation");
        if (c.isPublic)
            w.makePublic();
        // Published weights are read from the history, so the track needs an entry there for the
        // new rating to count.
        w.history.TouchHistory(c.trackId, 1);
        w.playTrack(c.trackId, "Song");
        w.commands.RateCurrentTrack(9);
        // Stops the test on a wrong count, before the list is indexed below.
        ASSERT_EQ(w.listener.publications.size(), c.publications);
        if (c.publications) {
            EXPECT_FALSE(w.listener.publications[0].withdraw);
            // Track 105 is at index 5 because the ids start at 100, and rating 9 is used unchanged
            // as the weight.
            EXPECT_EQ(w.listener.publications[0].tracks[5].weight, 9);
        }
    }
}

// The track is fixed when the question is put together: the review goes out for 345 although 346
// is playing by the time the dialog closes. Line breaks are sent as a plain newline.
TEST(ReviewArtist, PostsTheReviewOfTheTrackThePromptNamed)
{
    ListenerWorld w;
    w.goOnline();
    w.playTrack(345, "Song");
    w.listener.reviewAnswer = [&w]() -> std::optional<ReviewForm> {
        w.playTrack(346, "Next song"); // the next track starts while the dialog is open
        return ReviewForm{4, "Great", "line one\r\nline two\r\nline three"};
    };
    w.commands.ReviewArtist();
    EXPECT_EQ(w.recorder.take(),
              (Calls{"ResetRateButton",
                     "RunReviewDialog What do you think about The Band? Give them a rating from "
                     "one to five (five is best) and write a short review.",
                     "Review 345 4 [Great] [line one\nline two\nline three]"}));

    // An empty answer function stands for Cancel. The two calls left are the button reset and the
    // dialog, with no review sent.
    w.listener.reviewAnswer = nullptr; // cancelled
    w.commands.ReviewArtist();
    EXPECT_EQ(w.recorder.take().size(), 2u);
}

// A track with id 0 is treated like no track at all. The button is reset in every case, so a
// refusal does not leave it pressed.
TEST(ReviewArtist, NeedsAConnectionAndATrack)
{
    struct Case
    {
        const char* name;
        bool online;
        int trackId; // -1: no current track
        const char* box;
    } cases[] = {
        {"offline", false, 5, "You're not connected to Velkari."},
        {"no track", true, -1, "No track currently playing."},
        {"track id 0", true, 0, "No track currently playing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        if (c.online)
            w.goOnline();
        // -1 skips this, while 0 does play a track, one with an unusable id.
        if (c.trackId >= 0)
            w.playTrack(c.trackId, "Song");
        w.commands.ReviewArtist();
        EXPECT_EQ(w.prompts.messageBoxes, std::vector<std::string>{c.box});
        EXPECT_EQ(w.recorder.take(), Calls{"ResetRateButton"});
    }
}

// Being offline has a different outcome per command: reviews refuse, artist info falls back to the
// local tag, buying connects, and help opens regardless. After a successful artist request the
// button is reset a second time.
TEST(ServicePages, OpenForTheCurrentTrackOrExplainWhyNot)
{
    enum class Command
    {
        Reviews,
        Artist,
        BuyCd,
        Help
    };
    struct Case
    {
        const char* name;
        Command command;
        bool online;
        // 0 means that a track plays but its artist is unknown, which the artist command reports
        // in a box.
        int artistId; // -1: no current track
        const char* artistUrl;
        Calls calls;
        std::vector<std::string> boxes;
    } cases[] = {
        {"reviews",
         Command::Reviews,
         true,
         12,
         "",
         {"OpenInBrowser http://web.example/start.html?reviews=12"},
         {}},
        {"reviews offline", Command::Reviews, false, 12, "", {}, {kNotConnectedText}},
        {"reviews without track",
         Command::Reviews,
         true,
         -1,
         "",
         {"AddPanelMessage \"Can't show reviews: there's no currently selected track\" 1 0"},
         {}},
        {"artist page from the base",
         Command::Artist,
         true,
         12,
         "",
         {"ResetArtistButton", "ArtistInfo 12",
          "OpenInBrowser http://web.example/start.html?artist=12", "ResetArtistButton"},
         {}},
        {"artist page the server named",
         Command::Artist,
         true,
         12,
         "http://band.example/",
         {"ResetArtistButton", "ArtistInfo 12", "OpenInBrowser http://band.example/",
          "ResetArtistButton"},
         {}},
        {"artist offline shows the tag",
         Command::Artist,
         false,
         12,
         "",
         {"ResetArtistButton", "ShowLocalTagInfo"},
         {}},
        {"artist unknown",
         Command::Artist,
         true,
         0,
         "",
         {"ResetArtistButton"},
         {"Can't show artist info: there's no currently selected artist."}},
        {"buy cd",
         Command::BuyCd,
         true,
         12,
         "",
         {"OpenInBrowser http://web.example/start.html?store=12&stn=axis&track=345&user=678"},
         {}},
        {"buy cd offline connects", Command::BuyCd, false, 12, "", {"Connect"}, {}},
        {"buy cd without artist", Command::BuyCd, true, -1, "", {}, {"No info on this artist"}},
        {"help",
         Command::Help,
         false,
         -1,
         "",
         {"OpenInBrowser http://web.example/download/help.html"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        // User 678, station "axis" and track 345 are the values expected in the store address.
        w.settings.userId = 678;
        w.setCurrent("axis", "Axis");
        if (c.online)
            w.goOnline();
        // playTrack() returns the current track itself, so the page address is set on the object
        // that the command reads. An empty one makes the command build the address from the base.
        if (c.artistId >= 0)
            w.playTrack(345, "Song", c.artistId).artistPageUrl = c.artistUrl;
        switch (c.command) {
        case Command::Reviews:
            w.commands.ReadReviews();
            break;
        case Command::Artist:
            w.commands.ShowArtistInfo();
            break;
        case Command::BuyCd:
            w.commands.BuyCd();
            break;
        case Command::Help:
            w.commands.ShowHelp();
            break;
        }
        EXPECT_EQ(w.recorder.take(), c.calls);
        EXPECT_EQ(w.prompts.messageBoxes, c.boxes);
    }
}

} // namespace
} // namespace velkari::test
