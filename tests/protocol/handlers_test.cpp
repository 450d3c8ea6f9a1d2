// What each server message does once accepted, seen through the ports.

#include "connectionfixture.h"

namespace velkari {
namespace {

using test::hex;
using test::toHex;
using test::typeOf;

// SetUp leaves the connection in ServiceListening with its requests acknowledged and the logs
// emptied, so a test's socket.sent and fake.calls hold just what its own messages cause. A failed
// assertion in listen() is fatal, and GoogleTest then skips the test body.
class HandlerTest : public test::ConnectionTest
{
protected:
    void SetUp() override { listen(); }

    // The requests sent since the fixture was listening, acknowledgements left out.
    std::vector<std::vector<uint8_t>> requests()
    {
        std::vector<std::vector<uint8_t>> out;
        // Taken by value, so blanking the number below leaves the datagrams kept in socket.sent as
        // they were sent.
        for (auto d : socket.sent) {
            if (typeOf(d) == 0)
                continue;
            // Bytes 1 to 4 are the sequence number. Zeroing them lets a test compare a whole
            // request without knowing how many went before it; it relies on a request having at
            // least these five bytes.
            d[1] = d[2] = d[3] = d[4] = 0;
            out.push_back(d);
        }
        return out;
    }

    // Replaces the current track with a fresh one in which just the id is set. The reference dies
    // as soon as the state drops or replaces its track, for example on a Disconnect or on the next
    // call of this helper.
    TrackInfo& giveCurrentTrack(int id)
    {
        conn.state().currentTrack = std::make_unique<TrackInfo>();
        conn.state().currentTrack->trackId = id;
        return *conn.state().currentTrack;
    }
};

TEST_F(HandlerTest, EchoIsAnsweredWithBothValues)
{
    deliver(2, "01000000 02000000");
    // Fatal on purpose: the next line indexes the first request, which must exist.
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(toHex(requests()[0]), toHex(hex("02 00000000 01000000 02000000")));
}

// One account state at the time of the welcome, with the request types it must cause, in order.
struct WelcomeCase
{
    // Becomes the test's name suffix, so it must be unique among the cases and hold nothing but
    // letters, digits and underscores.
    const char* name;
    bool confirmed;
    bool existingLogin;
    std::vector<int> sent;
};

// Derives from ConnectionTest and not from HandlerTest, whose SetUp would already have taken a
// welcome before the case could set its account state.
class WelcomeTest : public test::ConnectionTest, public ::testing::WithParamInterface<WelcomeCase>
{
};

TEST_P(WelcomeTest, AnswersByAccountState)
{
    const WelcomeCase& c = GetParam();
    settings.accountConfirmed = c.confirmed;
    settings.loginCounter = 4;
    conn.state().existingAccountLogin = c.existingLogin;
    conn.Connect();
    // Drops the login request, which used sequence number 1, so that what follows in socket.sent
    // was caused by the welcome.
    socket.takeSent();
    fake.calls.clear();
    // The payload is the user id, low byte first: 15 cd 5b 07 is 0x075bcd15, or 123456789.
    deliver(3, "15cd5b07");

    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    EXPECT_EQ(settings.loginCounter, 5);
    EXPECT_EQ(settings.userId, 123456789);
    EXPECT_FALSE(conn.state().existingAccountLogin);
    // The fixture's socket is plain: the face says so once.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{
                  "ClearTicker()", "SetHeadline(Connected to Velkari)",
                  "AddPanelMessage(Not encrypted: no key was given for this service.,1,0)"}));
    EXPECT_EQ(sentRequestTypes(), c.sent);
    // Index 0 is the acknowledgement of the welcome, which sentRequestTypes() leaves out, so the
    // first request is at index 1. It carries number 2 because the login took 1.
    if (!c.confirmed && c.existingLogin) {
        EXPECT_EQ(toHex(socket.sent[1]), toHex(hex("05 02000000 'alice' 00 'pw' 00")));
    }
    // The last request's number shows how many went before it. A confirmed account sends login 1,
    // type 19 as 2 and type 20 as 3; an unconfirmed one has a type 4 or 5 request in between,
    // which moves type 20 to number 4.
    EXPECT_EQ(toHex(socket.sent.back()),
              toHex(hex("14 " + std::string(c.confirmed ? "03" : "04") + "000000 0000")));
}

INSTANTIATE_TEST_SUITE_P(Handlers, WelcomeTest,
                         ::testing::Values(WelcomeCase{"confirmed", true, false, {19, 20}},
                                           WelcomeCase{"new", false, false, {4, 19, 20}},
                                           WelcomeCase{"existing", false, true, {5, 19, 20}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Being thrown out by the service ends in the same farewell as a Disconnect: request 12 and then
// 7.
TEST_F(HandlerTest, ForcedDisconnectLeavesTheService)
{
    deliver(6, "ffff");
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
    EXPECT_EQ(sentRequestTypes(), (std::vector<int>{12, 7}));
}

// The four-letter code has no terminator, while the name ends in 00. Then come a track count of 1,
// the value 8 and one five-byte track entry; the recorded call shows the count and not the entry
// itself.
TEST_F(HandlerTest, StationInfoGoesToTheCatalogue)
{
    deliver(7, "'jazz' 00000000 'Jazz' 00 0100 0800 0500 a5 0600");
    EXPECT_EQ(fake.calls, std::vector<std::string>{"ApplyStationInfo(jazz,Jazz,0,1,8)"});
}

// The name has 40 letters, and the payload stops right after it, without a track table. The notice
// must come first, and the station is still applied despite it.
TEST_F(HandlerTest, ParseNoticesAreShownBeforeTheMessageActs)
{
    deliver(7, "'jazz' 00000000 '" + std::string(40, 'n') + "' 00");
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0], "AddPanelMessage(Error in station: name length too long.,1,0)");
    // rfind with position 0 matches at the start of the string or not at all, so this is a prefix
    // check: the name's first 32 letters are there, and what follows them is left open.
    EXPECT_EQ(fake.calls[1].rfind("ApplyStationInfo(jazz," + std::string(32, 'n'), 0), 0u);
}

// The first byte picks the outlet: 1 goes to a notice window, the other three to the panel. Kind 0
// is shown with the same arguments as kind 2, while kind 3 gets its own pair.
TEST_F(HandlerTest, ServerTextByKind)
{
    deliver(8, "01 'Window text'");
    deliver(8, "02 'Once'");
    deliver(8, "03 'Stays'");
    deliver(8, "00 'Zero'");
    EXPECT_EQ(prompts.notices, std::vector<std::string>{"Window text"});
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"AddPanelMessage(Once,1,0)", "AddPanelMessage(Stays,0,16)",
                                        "AddPanelMessage(Zero,1,0)"}));
}

// Kind 4 does more than show its text: it logs out with 12 and 7, then sends login 3 without
// waiting for a pause. The text is the last call recorded, after the calls that leave the old
// session.
TEST_F(HandlerTest, AServiceThatRestartsIsLoggedInAgainAtOnce)
{
    deliver(8, "04 'Back in a moment'");
    // The session is left as a Disconnect leaves it, and a new one begins.
    std::vector<int> types;
    for (const auto& d : requests())
        types.push_back(typeOf(d));
    EXPECT_EQ(types, (std::vector<int>{12, 7, 3}));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_TRUE(fake.called("Stop()"));
    EXPECT_TRUE(fake.called("EnterConnectedState()"));
    EXPECT_EQ(fake.calls.back(), "AddPanelMessage(Back in a moment,1,0)");
    EXPECT_TRUE(prompts.notices.empty());

    // Unanswered while the service is away, the logins go on.
    for (int i = 0; i < 60; ++i) {
        // A minute of fake time, polled once a second with no answer from the server, must not
        // make the connection give up.
        clock.advanceSeconds(1);
        conn.Poll();
    }
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);

    // A force-disconnect still ends listening, and nothing is tried after it.
    serverSeq = 0;
    // With serverSeq back at 0, the welcome below goes out as number 1, like the first one of the
    // fixture.
    conn.Connect();
    deliver(3, "4d000000");
    ASSERT_EQ(conn.state().playerMode, PlayerMode::ServiceListening);
    deliver(6);
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
    // Throws away the farewell, so that any datagram sent during the next two minutes, such as a
    // new login, shows up in the final check.
    socket.takeSent();
    for (int i = 0; i < 120; ++i) {
        clock.advanceSeconds(1);
        conn.Poll();
    }
    EXPECT_TRUE(socket.sent.empty());
}

// Without a current track there is nothing the stream address or the details could belong to, so
// both messages pass without a call to the ports and without counting a play.
TEST_F(HandlerTest, StreamAndTrackInfoNeedACurrentTrack)
{
    deliver(9, "00000000 'http://s/1' 00");
    deliver(10, "00000000 0100 0200 0000 'T' 00 'Al' 00 'Ar' 00 'c' 00 00");
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(settings.playCounter, 0);
}

// The payload's leading four bytes are zero, so the 12 passed to TouchHistory comes from the
// current track. The counter goes up before it is stored in the track: 41 becomes 42, and
// lastPlayed is 42 too.
TEST_F(HandlerTest, StreamStartsTheChosenTrack)
{
    settings.playCounter = 41;
    TrackInfo& track = giveCurrentTrack(12);
    deliver(9, "00000000 'http://s/12.mp3' 00");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"PlayServiceStream(http://s/12.mp3)",
                                                    "TouchHistory(12)", "MarkRateMenu()"}));
    EXPECT_EQ(track.streamUrl, "http://s/12.mp3");
    EXPECT_EQ(settings.playCounter, 42);
    EXPECT_EQ(track.lastPlayed, 42);
}

// The port disconnects from inside PlayServiceStream, which drops the current track while the
// handler is still running. The handler must notice this on return; going on would count a play
// and touch a track that no longer exists.
TEST_F(HandlerTest, AStreamThatFailsAndDisconnectsEndsTheHandling)
{
    // The returned reference is not kept, because the Disconnect below destroys the track.
    giveCurrentTrack(12);
    fake.onPlayServiceStream = [this] { conn.Disconnect(); };
    deliver(9, "00000000 'http://s/bad' 00");
    EXPECT_FALSE(conn.state().currentTrack);
    EXPECT_EQ(settings.playCounter, 0);
    EXPECT_FALSE(fake.called("TouchHistory(12)"));
}

TEST_F(HandlerTest, TrackInfoFillsTheTrackAndTheDisplay)
{
    TrackInfo& track = giveCurrentTrack(5);
    deliver(10, "00000000 0300 0700 0000 'Song' 00 'Album' 00 'Artist' 00 'img.x/c.jpg' 00 "
                "'http://artist' 00");
    EXPECT_EQ(track.title, "Song");
    EXPECT_EQ(track.album, "Album");
    EXPECT_EQ(track.artist, "Artist");
    EXPECT_EQ(track.artistPageUrl, "http://artist");
    EXPECT_EQ(track.secondaryId, 3);
    EXPECT_EQ(track.artistId, 7);
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{
                  "UpdateTrackTooltip()", "ClearTicker()", "SetArtist(Artist)", "SetSong(Song)",
                  "SetAlbum(Album)", "FetchCover(http://img.x/c.jpg)", "RefreshDisplayPanel()"}));
}

// The cover has no scheme of its own. It gets https when the artist page is https and has the same
// host, port included; otherwise it gets http. The cases are a matching host, another host, a
// matching host on an http page, and a page address that ends right after its host.
TEST_F(HandlerTest, ACoverOnTheHostOfHttpsPagesIsFetchedOverHttps)
{
    struct Case
    {
        const char* cover;
        const char* page;
        const char* fetched;
    } cases[] = {
        {"svc:3168/covers/1.jpg", "https://svc:3168/start.html?artist=7",
         "https://svc:3168/covers/1.jpg"},
        {"cdn.x/c.jpg", "https://svc:3168/start.html?artist=7", "http://cdn.x/c.jpg"},
        {"svc:3168/covers/1.jpg", "http://svc:3168/start.html?artist=7",
         "http://svc:3168/covers/1.jpg"},
        {"svc/c.jpg", "https://svc", "https://svc/c.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        giveCurrentTrack(5);
        // Cleared so that a fetch recorded for an earlier case cannot satisfy this one.
        fake.calls.clear();
        deliver(10, std::string("00000000 0300 0700 0000 'S' 00 'A' 00 'B' 00 '") + c.cover +
                        "' 00 '" + c.page + "' 00");
        EXPECT_TRUE(fake.called(std::string("FetchCover(") + c.fetched + ")"));
    }
}

// The fifth string is empty and a sixth follows where five are expected. The complaint is the
// first call, and the track is still filled from the strings before it.
TEST_F(HandlerTest, TrackInfoOfBadLengthIsReportedAndStillHandled)
{
    TrackInfo& track = giveCurrentTrack(5);
    deliver(10, "00000000 0000 0000 0000 'S' 00 'Al' 00 'Ar' 00 'c' 00 00 'sixth' 00");
    EXPECT_EQ(fake.calls.front(), "AddPanelMessage(Bad length in track info,1,0)");
    EXPECT_EQ(track.title, "S");
}

// A removal carries the station code and a 32-bit number, here 3. A list starts with a 16-bit
// count, here 2, followed by pairs of a four-letter code and a zero-terminated name.
TEST_F(HandlerTest, StationRemovedAndStationList)
{
    deliver(11, "'rock' 03000000");
    deliver(12, "0200 'rock' 'Rock' 00 'jazz' 'Jazz' 00");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"RemoveStation(rock,3)",
                                                    "ApplyStationList(rock=Rock;jazz=Jazz;)"}));
}

// The new password is stored before the session is left with 12 and 7 and login 3 goes out.
// existingAccountLogin stays set, which makes the next welcome of an unconfirmed account send
// request 5 instead of 4.
TEST_F(HandlerTest, WrongPasswordAsksForItAndLogsInAgain)
{
    fake.passwordAnswer = "n3w";
    deliver(13);
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{"Error: wrong password."});
    EXPECT_EQ(fieldText(settings.password), "n3w");
    EXPECT_TRUE(conn.state().existingAccountLogin);
    EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
    EXPECT_EQ(sentRequestTypes(), (std::vector<int>{12, 7, 3}));
    EXPECT_TRUE(fake.called("PasswordPrompt()"));
    EXPECT_FALSE(fake.called("EndPlayer()"));
}

// No passwordAnswer is given here, which the prompt treats as cancelled. The stored password is
// emptied and no new login follows, but the player stays open, and the last headline tells the
// user why nothing is connected.
TEST_F(HandlerTest, WrongPasswordCancelledStopsConnectingAndForgetsThePassword)
{
    listen();
    deliver(13);
    EXPECT_FALSE(fake.called("EndPlayer()"));
    EXPECT_FALSE(fake.called("AccountCheck()"));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
    EXPECT_EQ(fieldText(settings.password), "");
    EXPECT_EQ(fake.callsOf("SetHeadline").back(),
              std::string("SetHeadline(") + CServerSocket::kNoPasswordHeadline + ")");
}

TEST_F(HandlerTest, AccountAccepted)
{
    // Stored at once, with the confirmation and the service's user number in it.
    std::vector<std::pair<int, int32_t>> stored;
    // The callback reads the settings at the moment it runs, so the recorded pairs prove that the
    // confirmation and the user id were written before it was called.
    conn.setAccountConfirmed(
        [&] { stored.emplace_back(settings.accountConfirmed, settings.userId); });
    settings.accountConfirmed = 0;
    settings.userId = 0; // the welcome of a session without an account
    deliver(14, "0100 09000000");
    EXPECT_EQ(settings.accountConfirmed, 1);
    EXPECT_EQ(settings.userId, 9); // a new account learns its id here
    // A first value of 0 greets a returning user instead of a new one. It takes over the id, 0a or
    // 10, and does not withdraw the confirmation.
    deliver(14, "0000 0a000000");
    EXPECT_EQ(settings.userId, 10);
    EXPECT_EQ(stored, (std::vector<std::pair<int, int32_t>>{{1, 9}, {1, 10}}));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{
                              "AddPanelMessage(Thank you for registering with Velkari, alice!,1,0)",
                              "AddPanelMessage(Good to have you back, alice,1,0)"}));
}

// Reasons 0 to 4 have their own text, and 4 also names the user. Values without one, here 7 and
// ffff, fall back to the general message.
TEST_F(HandlerTest, RegistrationErrorsByReason)
{
    const std::pair<std::string, std::string> cases[] = {
        {"0000", "Error on registration: somebody already has that name registered. Try picking "
                 "another name."},
        {"0100", "Error on registration: You've used characters in your registartion form that "
                 "aren't valid, like maybe quotation marks."},
        {"0200", "Error on registration: you're already registered."},
        {"0300", "Error on registration: that's not your password."},
        {"0400", "Error on registration: nobody is registered under the name 'alice'."},
        {"0700", "Error on registration. Please try again."},
        {"ffff", "Error on registration. Please try again."},
    };
    for (const auto& [reason, text] : cases) {
        listen();
        // Set again in each round, because the error clears it and the check below would otherwise
        // prove nothing.
        settings.accountConfirmed = 1;
        deliver(15, reason);
        // The boxes pile up over the rounds, so just the newest one is compared.
        EXPECT_EQ(prompts.messageBoxes.back(), text);
        EXPECT_EQ(settings.accountConfirmed, 0);
        // The account check passed (the dialogs were filled in): a new login.
        EXPECT_EQ(conn.state().playerMode, PlayerMode::ServiceConnecting);
        // Ends the login that the error started. The server's numbering then restarts, so that the
        // next listen() again delivers its welcome as number 1.
        conn.Disconnect();
        serverSeq = 0;
    }
    // The other outcome of the account check: when it fails, the player is closed and no login
    // follows.
    listen();
    fake.accountCheckResult = false;
    deliver(15, "0000");
    EXPECT_TRUE(fake.called("EndPlayer()"));
    EXPECT_EQ(conn.state().playerMode, PlayerMode::Idle);
}

// The leading number is a track id, and the text is split at 0a. Id 2 does not match current track
// 1, so just the last line is shown. With id 1 the lines are all shown, including the empty one
// that a trailing 0a leaves behind.
TEST_F(HandlerTest, HeadlinesForAnotherTrackKeepOnlyTheLastLine)
{
    giveCurrentTrack(1);
    deliver(16, "02000000 'First line' 0a 'Second line'");
    EXPECT_EQ(fake.calls, std::vector<std::string>{"AddPanelMessage(Second line,0,16)"});
    fake.calls.clear();
    deliver(16, "01000000 'First line' 0a 'Second line' 0a");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"AddPanelMessage(First line,0,16)",
                                                    "AddPanelMessage(Second line,0,16)",
                                                    "AddPanelMessage(,0,16)"}));
}

// Having no current track counts as a mismatch, so again just the last line is shown.
TEST_F(HandlerTest, HeadlinesWithoutATrack)
{
    deliver(16, "01000000 'a' 0a 'b' 0a 'c'");
    EXPECT_EQ(fake.calls, std::vector<std::string>{"AddPanelMessage(c,0,16)"});
}

// Three message types carry a stream address. When the port refuses it, StartNextEvent() takes the
// place of playing, since no stream will run to its end and move the station on.
TEST_F(HandlerTest, ARefusedAddressPlaysNothingAndTheStationGoesOn)
{
    struct Case
    {
        int type;
        std::string payload;
        std::vector<std::string> calls;
    };
    const std::string refused = "'" + fake.refusedAddress + "' 00";
    // The expected calls also fix the order within a handler: type 18 fetches its picture before
    // it opens the input, so the fetch still happens, while type 20 would hold its banner after
    // playing and so never gets there.
    const Case cases[] = {
        {9,
         "0c000000 " + refused,
         {"PlayServiceStream(" + fake.refusedAddress + ")", "StartNextEvent()"}},
        {18,
         "0000 " + refused + " 'http://p/new.jpg' 00",
         {"FetchPanePicture(http://p/new.jpg)", "OpenInput(" + fake.refusedAddress + ")",
          "StartNextEvent()"}},
        {20,
         "0400 " + refused + " 'http://b/j.jpg' 00 'http://b/l' 00",
         {"OpenInput(" + fake.refusedAddress + ")", "StartNextEvent()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        settings.playCounter = 41;
        // A fresh track each round, so a lastPlayed of 0 means that this round's message did not
        // touch it.
        TrackInfo& track = giveCurrentTrack(12);
        fake.calls.clear();
        deliver(c.type, c.payload);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(settings.playCounter, 41); // no play counted
        EXPECT_EQ(track.lastPlayed, 0);
    }
}

// Both numbers are low byte first: 0100 is 1, and 39 30 00 00 is 0x3039, or 12345.
TEST_F(HandlerTest, ScheduleEventIsQueued)
{
    deliver(17, "0100 39300000");
    EXPECT_EQ(fake.calls, std::vector<std::string>{"EnqueueEvent(1,12345)"});
}

// The pane reports old.jpg as its picture throughout. The first message names another address and
// fetches it; the second names the same one, so the picture is marked ready without a fetch. The
// audio is opened and played either way.
TEST_F(HandlerTest, PaneSpotFetchesANewPictureOnly)
{
    fake.panePictureUrl = "http://p/old.jpg";
    deliver(18, "0000 'http://s/a' 00 'http://p/new.jpg' 00");
    deliver(18, "0000 'http://s/b' 00 'http://p/old.jpg' 00");
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"FetchPanePicture(http://p/new.jpg)",
                                        "OpenInput(http://s/a)", "Play()", "MarkPanePictureReady()",
                                        "OpenInput(http://s/b)", "Play()"}));
    EXPECT_EQ(conn.state().currentStreamUrl, "http://s/b");
}

// Type 19 shows its banner at once, with 0x14 or 20 as the first argument and 3 as the last. Type
// 20 brings a sound as well: the input is opened and played first, and the banner is held after
// that.
TEST_F(HandlerTest, BannersGoToTheDrawer)
{
    deliver(19, "1400 0300 'http://b/i.jpg' 00 'http://b/go' 00");
    deliver(20, "0400 'http://s/spot' 00 'http://b/j.jpg' 00 'http://b/l' 00");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"ShowBanner(20,http://b/i.jpg,http://b/go,3)",
                                                    "OpenInput(http://s/spot)", "Play()",
                                                    "HoldBanner(4,http://b/j.jpg,http://b/l)"}));
    EXPECT_EQ(conn.state().currentStreamUrl, "http://s/spot");
}

// The first value picks the wording: 1 recommends the new version, 0 calls the present one
// outdated. The player closes once the user has agreed and the browser has opened; a refusal at
// either step leaves it running.
TEST_F(HandlerTest, NewVersionDownloadClosesThePlayer)
{
    const std::string recommended =
        "NewPlayerAvailable(A new version of the Velkari player exists. Downloading the new "
        "version is strongly recommended.)";
    fake.downloadNow = false;
    deliver(21, "0100 'http://get/new' 00");
    EXPECT_EQ(fake.calls, std::vector<std::string>{recommended});

    fake.calls.clear();
    fake.downloadNow = true;
    deliver(21, "0000 'http://get/new' 00");
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"NewPlayerAvailable(Your version of the Velkari player is "
                                        "outdated. Please download a new version.)",
                                        "OpenInBrowser(http://get/new)", "EndPlayer()"}));

    fake.calls.clear();
    // The user still agrees here, but the port reports that the browser did not open.
    fake.browserOpens = false;
    deliver(21, "0000 'file:///etc/passwd' 00");
    EXPECT_FALSE(fake.called("EndPlayer()"));
}

// The public flag is set beforehand so that its clearing can be seen. After the box, the form is
// opened again for another name.
TEST_F(HandlerTest, StationTakenAsksForAnotherName)
{
    settings.myStationPublic = 1;
    deliver(22, "'Bertram' 00");
    EXPECT_EQ(prompts.messageBoxes,
              std::vector<std::string>{"I'm sorry, this station is already taken by a chap named "
                                       "'Bertram'. Please pick a new name."});
    EXPECT_EQ(settings.myStationPublic, 0);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"BroadcastMyStation()"});
}

// Nobody answers the box for a while: the server's messages meanwhile are handled
// as they come, the station plays on; the form follows the box.
TEST_F(HandlerTest, TheStationTakenBoxHoldsNoMessageThatComesWhileItIsUp)
{
    std::vector<std::string> handledWhileUp;
    // Runs inside the delivery of message 22, so these two deliveries poll the connection again
    // while the outer poll has not returned. The connection must bear being entered this way.
    prompts.whileBoxIsUp = [&](const std::string&) {
        deliver(8, "02 'Next up: more music'");
        deliver(17, "0100 39300000");
        // A copy taken before the box closes. Looking at fake.calls at the end could not tell
        // messages handled during the box from messages handled after it.
        handledWhileUp = fake.calls;
    };
    deliver(22, "'Bertram' 00");
    EXPECT_EQ(handledWhileUp, (std::vector<std::string>{"AddPanelMessage(Next up: more music,1,0)",
                                                        "EnqueueEvent(1,12345)"}));
    EXPECT_EQ(fake.calls.back(), "BroadcastMyStation()");
    EXPECT_EQ(prompts.messageBoxes.size(), 1u);
}

} // namespace
} // namespace velkari
