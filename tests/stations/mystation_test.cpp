/*
 * Checks how the MyStation list, the station built from it and its published copy stay in step
 * when tracks are added, edited or broadcast. A ListenerWorld supplies the list, the history and
 * recording ports; a command runs, and the recorded calls, message boxes and resulting state are
 * compared. Twenty tracks is the limit that decides whether the station exists and may be
 * broadcast. The answer functions play the user's part inside a dialog, and taking the recorded
 * calls leaves the recorder empty for the next step.
 */
#include "listenerworld.h"

#include <gtest/gtest.h>

namespace velkari::test {
namespace {

using Calls = std::vector<std::string>;

// rfind with start position 0 can match only at the beginning, so it does not search the rest of
// the text. Publication calls list every track, and tests compare just their start.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

TEST(MyStationMenuText, NamesTheTrackOnlyWhileConnectedWithATitle)
{
    struct Case
    {
        const char* name;
        bool online;
        const char* title; // null: no current track
        const char* expected;
    } cases[] = {
        {"connected with title", true, "Blue Train", "Add \"Blue Train\" to MyStation"},
        {"connected, empty title", true, "", "Add track to MyStation"},
        {"connected, no track", true, nullptr, "Add track to MyStation"},
        {"disconnected with title", false, "Blue Train", "Add track to MyStation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A default connection counts as offline, so the disconnected case needs no setting of its
        // own.
        ConnectionState connection;
        if (c.online)
            connection.playerMode = PlayerMode::ServiceListening;
        // A null title leaves out the track altogether, while "" makes a track whose title is
        // empty; both must give the neutral text.
        if (c.title) {
            connection.currentTrack = std::make_unique<TrackInfo>();
            connection.currentTrack->title = c.title;
        }
        EXPECT_EQ(MyStationMenuText(connection), c.expected);
    }
}

// Positive ratings below 3 are raised to 3 and higher ones are used as they are. A rating of 0, a
// rating of -1 and a missing entry all give 5.
TEST(MyStationWeights, FollowTheLastHistoryRatingOfEachTrack)
{
    PlayHistory history;
    auto& h = history.entries();
    // The second value is the track id and the third the rating, so this entry rates track 1 with
    // 2.
    h.push_back({1, 1, 2});
    h.push_back({1, 2, 0});
    h.push_back({1, 3, -1});
    h.push_back({1, 4, 1});
    h.push_back({1, 5, 3});
    h.push_back({1, 6, 10});
    h.push_back({1, 7, 9}); // the last entry of a track decides
    h.push_back({1, 7, 1});
    MyStationList list;
    // Id 8 has no history entry on purpose, to cover the fallback weight.
    for (int16_t id : {1, 2, 3, 4, 5, 6, 7, 8})
        list.push_back({id, "t", "a"});

    std::vector<int> weights;
    for (const auto& w : MyStationWeights(list, history))
        weights.push_back(w.weight);
    //                             2  0  unrated 1  3  10  1  no entry
    EXPECT_EQ(weights, (std::vector{3, 5, 5, 3, 3, 10, 3, 5}));
}

// Being offline gives a message box, a missing or unusable track is ignored silently, and a
// duplicate is answered in the panel. Only an entry with both the same id and the same title
// counts as a duplicate.
TEST(AddCurrentTrackToMyStation, RefusesWhatCannotBeAdded)
{
    struct Case
    {
        const char* name;
        bool online;
        int trackId; // 0 with no title means no current track
        const char* title;
        Calls calls;
        std::vector<std::string> boxes;
        std::size_t listSize;
    } cases[] = {
        {"not connected", false, 5, "Song 5", {}, {kNotConnectedText}, 1},
        {"no current track", true, -1, nullptr, {}, {}, 1},
        {"track id 0", true, 0, "Untitled", {}, {}, 1},
        {"empty title", true, 5, "", {}, {}, 1},
        {"same id and title",
         true,
         100,
         "Song 100",
         {"AddPanelMessage \"You've already added this song to Mystation!\" 1 0"},
         {},
         1},
        {"same id, other title",
         true,
         100,
         "Song 100 (live)",
         {"AddPanelMessage \"\"Song 100 (live)\" is in your MyStation now.\" 1 0"},
         {},
         2},
        {"other id, same title",
         true,
         101,
         "Song 100",
         {"AddPanelMessage \"\"Song 100\" is in your MyStation now.\" 1 0"},
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        // Puts "Song 100" with id 100 in the list, the entry that the last three cases are
        // measured against.
        w.fillMyStation(1);
        if (c.online)
            w.goOnline();
        // The title alone decides whether a track plays; the id is not looked at for that.
        if (c.title)
            w.playTrack(c.trackId, c.title);
        w.commands.AddCurrentTrackToMyStation();
        EXPECT_EQ(w.recorder.take(), c.calls);
        EXPECT_EQ(w.prompts.messageBoxes, c.boxes);
        EXPECT_EQ(w.myStation.size(), c.listSize);
    }
}

TEST(AddCurrentTrackToMyStation, TheTwentiethTrackMakesTheStation)
{
    ListenerWorld w;
    w.goOnline();
    w.addStation("axis", "Axis");
    // 18 entries put the next two additions on either side of the limit: 19 makes no station, 20
    // does.
    w.fillMyStation(18);

    w.playTrack(500, "Nineteen");
    w.commands.AddCurrentTrackToMyStation();
    EXPECT_EQ(w.catalogue.FindStationByCode(kMyStationCode), nullptr);

    // The rating must be in the history before the track is added, because the station's tracks
    // take their user rating from there as they are built.
    w.history.entries().push_back({3, 501, 8});
    w.playTrack(501, "Twenty").artist = "Someone";
    w.commands.AddCurrentTrackToMyStation();
    ASSERT_EQ(w.myStation.size(), 20u);
    EXPECT_EQ(w.myStation.back().title, "Twenty");
    EXPECT_EQ(w.myStation.back().artist, "Someone");
    // The new station goes in front of the existing ones.
    EXPECT_EQ(w.catalogueNames(), (std::vector<std::string>{"MyStation", "Axis"}));
    const CStation& mine = *w.catalogue.stations().front();
    EXPECT_EQ(mine.code, "mysn");
    ASSERT_EQ(mine.trackCount(), 20);
    EXPECT_EQ(mine.tracks.back()->trackId, 501);
    EXPECT_EQ(mine.tracks.back()->userRating, 8);
    // Not public: nothing is published, the panel says each add once.
    EXPECT_EQ(w.recorder.take(),
              (Calls{"AddPanelMessage \"\"Nineteen\" is in your MyStation now.\" 1 0",
                     "AddPanelMessage \"\"Twenty\" is in your MyStation now.\" 1 0"}));

    // The 21st grows the same station and, once public, republishes.
    w.makePublic();
    w.playTrack(502, "Twenty-one");
    w.commands.AddCurrentTrackToMyStation();
    // Still MyStation and Axis: the existing station was refilled and no second one inserted.
    EXPECT_EQ(w.catalogue.size(), 2);
    EXPECT_EQ(w.catalogue.stations().front()->trackCount(), 21);
    Calls calls = w.recorder.take();
    ASSERT_EQ(calls.size(), 2u);
    // The publication comes before the panel message. "21 100:5" is the track count, then the
    // first track's id with weight 5, as it has no rating.
    EXPECT_PRED2(startsWith, calls[0],
                 "MyStationInfo keep [Night Owl] [Jazz] [late tunes] 21 100:5");
    EXPECT_EQ(calls[1], "AddPanelMessage \"\"Twenty-one\" is in your MyStation now.\" 1 0");
    // Entries 0 to 17 were filled in and "Nineteen" is 18, so index 19 is "Twenty", whose rating 8
    // passes through as its weight.
    EXPECT_EQ(w.listener.publications[0].tracks[19].weight, 8);
}

TEST(AddCurrentTrackToMyStation, AddsTheTrackTheMenuNamedWhenTheTrackChangedSince)
{
    ListenerWorld w;
    w.goOnline();
    w.fillMyStation(1);
    // This must be a copy: the next playTrack() replaces the current track object, and a reference
    // to the old one would dangle.
    const TrackInfo shown = w.playTrack(300, "Named in the menu");
    w.playTrack(301, "Started while the menu was open");
    // A track passed in takes precedence over the current one, so the user gets what the menu text
    // promised.
    w.commands.AddCurrentTrackToMyStation(&shown);
    ASSERT_EQ(w.myStation.size(), 2u);
    EXPECT_EQ(w.myStation.back().trackId, 300);
    EXPECT_EQ(w.myStation.back().title, "Named in the menu");
    EXPECT_EQ(w.recorder.take(),
              Calls{"AddPanelMessage \"\"Named in the menu\" is in your MyStation now.\" 1 0"});
}

// The dialog works on the list directly, so cancelling has to bring back the removed entry, while
// accepting carries the shorter list through to the catalogue.
TEST(EditMyStation, RemovingBelowTwentyDropsTheStationOnlyWhenAccepted)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        ListenerWorld w;
        w.goOnline();
        w.addStation("axis", "Axis");
        w.addStation("nova", "Nova");
        w.fillMyStation(20);
        w.makeMyStation();
        // MyStation is the station being listened to, so dropping it also requires tuning to
        // another one.
        w.setCurrent("mysn", "MyStation");
        // Removes index 3, id 103, and then answers OK or Cancel. An entry from the middle shows
        // whether its position is restored too.
        w.listener.editAnswer = [accept](MyStationList& list) {
            list.erase(list.begin() + 3);
            return accept;
        };
        w.commands.EditMyStation();
        if (accept) {
            // Tuning to the first remaining station is requested before the notice is shown.
            EXPECT_EQ(w.recorder.take(),
                      (Calls{"RunEditMyStation", "TuneStation axis 0",
                             "AddPanelMessage \"You can no longer listen to MyStation as it "
                             "contains too few tracks.\" 0 0"}));
            EXPECT_EQ(w.myStation.size(), 19u);
            EXPECT_EQ(w.catalogueNames(), (std::vector<std::string>{"Axis", "Nova"}));
        } else {
            EXPECT_EQ(w.recorder.take(), Calls{"RunEditMyStation"});
            ASSERT_EQ(w.myStation.size(), 20u);
            EXPECT_EQ(w.myStation[3].trackId, 103); // back in its old place
            EXPECT_EQ(w.catalogue.size(), 3);
        }
    }
}

TEST(EditMyStation, ShrinkingTunesToAStationThatIsNotTheOneJustWithdrawn)
{
    // The user's own published station heads the catalogue once MyStation has left it.
    ListenerWorld w;
    w.goOnline();
    // Bears the public name that makePublic() stores and stands before "axis", so simply taking
    // the first remaining station would pick the wrong one.
    w.addStation("plik", "Night Owl", 41);
    w.addStation("axis", "Axis");
    w.fillMyStation(20);
    w.makeMyStation();
    w.makePublic();
    w.setCurrent("mysn", "MyStation");
    w.listener.editAnswer = [](MyStationList& list) {
        list.pop_back();
        return true;
    };
    w.commands.EditMyStation();
    Calls calls = w.recorder.take();
    ASSERT_EQ(calls.size(), 4u);
    // Going below the limit empties the published station, so tuning to it next would lead to a
    // station without tracks.
    EXPECT_EQ(calls[1], "MyStationInfo keep [Night Owl] [Jazz] [] 0");
    EXPECT_EQ(calls[2], "TuneStation axis 0");
}

TEST(EditMyStation, AcceptedEditRepublishesAndRebuilds)
{
    ListenerWorld w;
    w.goOnline();
    w.addStation("axis", "Axis");
    w.fillMyStation(22);
    // The reference is kept to compare addresses after the edit.
    CStation& mine = w.makeMyStation();
    w.makePublic();
    w.listener.editAnswer = [](MyStationList& list) {
        list.erase(list.begin());
        return true;
    };
    w.commands.EditMyStation();
    Calls calls = w.recorder.take();
    ASSERT_EQ(calls.size(), 2u);
    // 22 entries less the first leave 21, now starting at id 101.
    EXPECT_PRED2(startsWith, calls[1],
                 "MyStationInfo keep [Night Owl] [Jazz] [late tunes] 21 101:5");
    // The same object must still be in the catalogue: the edit refills the station in place, so
    // references to it stay valid.
    ASSERT_EQ(w.catalogue.FindStationByCode(kMyStationCode), &mine); // still listenable
    EXPECT_EQ(mine.trackCount(), 21);
    EXPECT_EQ(mine.tracks.front()->trackId, 101);
}

TEST(EditMyStation, PublicStationFallingBelowTwentyIsPublishedWithoutTracks)
{
    // Not the current station: nothing is tuned, the notice still tells why it left.
    ListenerWorld w;
    w.goOnline();
    w.addStation("axis", "Axis");
    w.setCurrent("axis", "Axis");
    w.fillMyStation(20);
    w.makeMyStation();
    w.makePublic();
    w.listener.editAnswer = [](MyStationList& list) {
        list.pop_back();
        return true;
    };
    w.commands.EditMyStation();
    // The request keeps the name and genre but carries no comments and a track count of 0. No
    // TuneStation appears, as "axis" is already current.
    EXPECT_EQ(w.recorder.take(),
              (Calls{"RunEditMyStation", "MyStationInfo keep [Night Owl] [Jazz] [] 0",
                     "AddPanelMessage \"You can no longer listen to MyStation as it contains "
                     "too few tracks.\" 0 0"}));
}

TEST(EditMyStation, ConnectionLostDuringTheDialogClearsTheCurrentStation)
{
    ListenerWorld w;
    w.goOnline();
    w.addStation("axis", "Axis");
    w.fillMyStation(20);
    w.makeMyStation();
    w.setCurrent("mysn", "MyStation");
    w.listener.editAnswer = [&w](MyStationList& list) {
        list.pop_back();
        // The connection goes after the command's first check has passed, so the state must be
        // looked at again once the dialog returns.
        w.connection.playerMode = PlayerMode::Idle;
        return true;
    };
    w.commands.EditMyStation();
    // Without a connection no other station can be requested, and the withdrawn one must not stay
    // current, so code and name are both emptied.
    EXPECT_EQ(fieldText(w.settings.currentStation.code), "");
    EXPECT_EQ(fieldText(w.settings.currentStation.name), "");
    EXPECT_EQ(w.recorder.calls.size(), 2u); // the dialog and the notice, no request
}

TEST(EditMyStation, NeedsAConnection)
{
    ListenerWorld w;
    w.fillMyStation(20);
    w.commands.EditMyStation();
    EXPECT_EQ(w.prompts.messageBoxes, std::vector<std::string>{kNotConnectedText});
    // Not even the dialog was opened, since that would have been recorded.
    EXPECT_TRUE(w.recorder.take().empty());
}

// The connection is checked first: the offline case has 25 tracks and still gets the connection
// text. A missing station and a short one get different wording.
TEST(BroadcastMyStation, RefusedWithoutTwentyTracks)
{
    struct Case
    {
        const char* name;
        bool online;
        int tracks; // -1: no MyStation station
        const char* box;
    } cases[] = {
        {"offline", false, 25, kNotConnectedText},
        {"no station", true, -1,
         "You need to have at least 20 songs in your station before you can broadcast it."},
        {"19 tracks", true, 19,
         "You need to have at least 20 songs in your station before you can broadcast it. Right "
         "now you only have 19."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        if (c.online)
            w.goOnline();
        if (c.tracks >= 0) {
            w.fillMyStation(c.tracks);
            // The helper builds a station whatever the count, which is how one with 19 tracks
            // comes about here.
            w.makeMyStation();
        }
        w.commands.BroadcastMyStation();
        EXPECT_EQ(w.prompts.messageBoxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(w.recorder.take().empty());
    }
}

// OK with the public box ticked publishes, OK without it withdraws, and Cancel changes neither the
// settings nor the server's copy.
TEST(BroadcastMyStation, TheFormDecidesBetweenPublishingAndWithdrawing)
{
    struct Case
    {
        const char* name;
        bool answer;
        bool makePublic;
        const char* call; // null: nothing sent
        int16_t storedPublic;
    } cases[] = {
        {"published", true, true, "MyStationInfo keep [Late Show] [Blues] [line one\nline two] 25",
         1},
        {"withdrawn", true, false, "MyStationInfo withdraw [Late Show] [Blues] [] 0", 0},
        {"cancelled", false, true, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListenerWorld w;
        w.goOnline();
        w.fillMyStation(25);
        w.makeMyStation();
        // Stored with a carriage return, to check the conversion in the form and that cancelling
        // leaves the stored text untouched.
        w.makePublic("Old Name", "Jazz", "first\r\nsecond");
        w.listener.broadcastAnswer = [&c](BroadcastForm& form) {
            form.makePublic = c.makePublic;
            form.publicName = "Late Show";
            form.genre = "Blues";
            form.comments = "line one\nline two";
            return c.answer;
        };
        w.commands.BroadcastMyStation();

        ASSERT_TRUE(w.listener.shownBroadcastForm);
        // Holds the form as it was opened, before the answer function changed it, so the stored
        // values are expected here.
        const BroadcastForm& shown = *w.listener.shownBroadcastForm;
        EXPECT_TRUE(shown.makePublic);
        EXPECT_EQ(shown.publicName, "Old Name");
        EXPECT_EQ(shown.genre, "Jazz");
        EXPECT_EQ(shown.comments, "first\nsecond");

        Calls calls = w.recorder.take();
        // Showing the form is itself a recorded call, so a request, if there is one, is at index
        // 1.
        ASSERT_EQ(calls.size(), c.call ? 2u : 1u);
        if (c.call) {
            // A withdrawal is sent without comments and with 0 tracks, although the entered
            // comments are still stored in the settings.
            EXPECT_PRED2(startsWith, calls[1], c.call);
        }
        EXPECT_EQ(w.settings.myStationPublic, c.storedPublic);
        EXPECT_EQ(fieldText(w.settings.myStationPublicName), c.answer ? "Late Show" : "Old Name");
        EXPECT_EQ(fieldText(w.settings.myStationComments),
                  c.answer ? "line one\nline two" : "first\r\nsecond");
    }
}

TEST(BroadcastMyStation, PublicStationOfTwentyFiveSendsWeightsFromTheRatings)
{
    ListenerWorld w;
    w.goOnline();
    w.fillMyStation(25);
    // Ids start at 100, so 104 and 110 are found at indexes 4 and 10 below.
    w.history.entries().push_back({1, 104, 2});
    w.history.entries().push_back({1, 110, 0});
    w.makeMyStation();
    w.listener.broadcastAnswer = [](BroadcastForm& form) {
        form.makePublic = true;
        form.publicName = "Mine";
        form.genre = "Folk";
        return true;
    };
    w.commands.BroadcastMyStation();
    ASSERT_EQ(w.listener.publications.size(), 1u);
    const auto& tracks = w.listener.publications[0].tracks;
    ASSERT_EQ(tracks.size(), 25u);
    EXPECT_EQ(tracks[4].trackId, 104);
    // Rating 2 is raised to 3. Below, rating 0 and a track without any rating both give 5.
    EXPECT_EQ(tracks[4].weight, 3);
    EXPECT_EQ(tracks[10].weight, 5);
    EXPECT_EQ(tracks[0].weight, 5);
}

} // namespace
} // namespace velkari::test
