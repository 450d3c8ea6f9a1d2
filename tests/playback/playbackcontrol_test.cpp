/*
 * Drives a PlaybackControl through fake ports and checks, call by call, what it sends out and in
 * which order. The decoder, service, tag and prompt fakes and the recording display append text
 * lines to one Journal, while the playlist fake only holds state that tests set and read back.
 * Tests reach the control's inputs directly: they set the player mode and settings it shares,
 * issue commands, and call its on... handlers in place of a running decoder. Most checks compare
 * the whole journal, so a test clears it after its set-up steps, and an extra call fails as surely
 * as a missing one.
 */
#include "local/id3tag.h"
#include "platform/prompts.h"
#include "playback/playbackcontrol.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "support/recordingdisplay.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace velkari {
namespace {

using Journal = std::vector<std::string>;

// Every fake writes into one journal, so a test sees the order across ports.
class JournalDecoder final : public DecoderControl
{
public:
    explicit JournalDecoder(Journal& j) : m_j(j) {}
    // Writes the arguments only for the codes named here. A code that falls to the default is
    // reduced to its number, so a test that expects such a line says nothing about the text or
    // numbers sent with it.
    void send(const ControlMessage& m) override
    {
        switch (m.code) {
        case ControlCode::OpenInput:
            m_j.push_back("OpenInput(" + m.text + ")");
            break;
        case ControlCode::OpenNextInput:
            m_j.push_back("OpenNextInput(" + m.text + ")");
            break;
        case ControlCode::Seek:
            m_j.push_back("Seek(" + std::to_string(m.first) + "," + std::to_string(m.second) + ")");
            break;
        case ControlCode::SeekTo:
            m_j.push_back("SeekTo(" + std::to_string(m.first) + ")");
            break;
        // The first number is the gain in hundredths of a decibel, so -6.5 appears as -650. The
        // second is 0 for the file that is open and 1 for the entry opened ahead.
        case ControlCode::SetGain:
            m_j.push_back("Control(38:" + std::to_string(m.first) + "," + std::to_string(m.second) +
                          ")");
            break;
        default:
            m_j.push_back("Control(" + std::to_string(static_cast<int>(m.code)) + ")");
        }
    }

private:
    // Held by reference, so the journal has to be declared before the fake and outlive it.
    Journal& m_j;
};

// Leaving the service ends in Idle, as the connection's Disconnect does.
class JournalService final : public ServicePort
{
public:
    JournalService(Journal& j, ConnectionState& c) : m_j(j), m_c(c) {}
    void Disconnect() override
    {
        m_j.push_back("Disconnect");
        // The mode has changed by the time Disconnect returns, so a control that looks at it
        // afterwards sees Idle and has no reason to leave the service a second time.
        m_c.playerMode = PlayerMode::Idle;
    }
    void StartNextEvent() override { m_j.push_back("StartNextEvent"); }

private:
    Journal& m_j;
    ConnectionState& m_c;
};

// Refuses the inputs listed in `unreadable`, like the tag step does for a local file
// that cannot be opened.
class JournalTags final : public TagStep
{
public:
    explicit JournalTags(Journal& j) : m_j(j) {}
    // The line is written before the answer is worked out, so a refused file still shows its
    // ReadId3Tag entry; what a test then looks for is the absence of the Play after it.
    bool ReadId3Tag(const std::string& path) override
    {
        m_j.push_back("ReadId3Tag(" + path + ")");
        return std::find(unreadable.begin(), unreadable.end(), path) == unreadable.end();
    }
    void ClearLocalTags() override { m_j.push_back("ClearLocalTags()"); }
    // Paths are compared as whole strings, so an entry has to be spelled exactly as the control
    // passes it on.
    std::vector<std::string> unreadable;

private:
    Journal& m_j;
};

// Leaves no trace in the journal: tests look at currentIndex afterwards instead. The index is not
// checked against the list, which lets a test leave it at 7 with three entries, as after
// deletions.
class FakePlaylist final : public PlaylistPort
{
public:
    int count() const override { return static_cast<int>(entries.size()); }
    int current() const override { return currentIndex; }
    void setCurrent(int index) override { currentIndex = index; }
    std::optional<std::string> entry(int index) const override
    {
        // Both ends are checked before the cast, since a negative index turned into std::size_t
        // would become a huge one.
        if (index < 0 || index >= count())
            return std::nullopt;
        return entries[static_cast<std::size_t>(index)];
    }
    // Entries e0, e1, ... so the journal names the index.
    void fill(int n)
    {
        // Refilling replaces the old entries but leaves currentIndex alone, so a test that reuses
        // the list sets the index itself.
        entries.clear();
        for (int i = 0; i < n; ++i)
            entries.push_back("e" + std::to_string(i));
    }

    std::vector<std::string> entries;
    // -1 means that no entry is current, which is how every test starts unless it sets an index.
    int currentIndex = -1;
};

class JournalPrompts final : public Prompts
{
public:
    explicit JournalPrompts(Journal& j) : m_j(j) {}
    void messageBox(const std::string& text) override { m_j.push_back("MessageBox(" + text + ")"); }
    // Answers Ok at once, so a test does not wait for a listener.
    NoticeResult notice(const std::string& text) override
    {
        m_j.push_back("Notice(" + text + ")");
        return NoticeResult::Ok;
    }

private:
    Journal& m_j;
};

// A scratch folder of this file's own: test_playback's engine fixtures bring a
// TempDir of their own, so the shared one cannot be linked in here.
class ScratchDir
{
public:
    ScratchDir()
    {
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a
        // modifiable string passed through data(). The path is kept only when the folder was
        // really created.
        std::string pattern = (std::filesystem::temp_directory_path() / "velkari-pc-XXXXXX");
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchDir()
    {
        // The overload with an error_code reports a failed removal there instead of throwing, as
        // an exception leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is handed back. Binary mode keeps them unchanged.
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::string m_path;
};

// These three are the texts JournalDecoder's default branch makes for Play, Pause and Stop. They
// contain the enum's numeric values, so renumbering ControlCode changes them.
const std::string kPlay = "Control(3)";
const std::string kPause = "Control(4)";
const std::string kStop = "Control(5)";

// googletest builds a new fixture for each test, so nothing carries over between tests, but the
// cases looped over inside one test share it. The member order matters: journal, connection and
// settings come before the fakes that refer to them, and control comes last because it is built
// from all of them and must be destroyed first.
class PlaybackControlTest : public ::testing::Test
{
protected:
    Journal journal;
    ConnectionState connection;
    SettingsRecord settings{};
    JournalDecoder decoder{journal};
    test::RecordingDisplay display{&journal};
    JournalService service{journal, connection};
    JournalTags tags{journal};
    FakePlaylist playlist;
    JournalPrompts prompts{journal};
    // Six ports are given here. The seventh, a callback that asks for the gains of the entry
    // opened ahead, is left out and supplied only by the test that needs it.
    PlaybackControl control{connection, settings,
                            PlaybackPorts{&decoder, display, service, tags, playlist, prompts}};

    // Sets the mode without any connecting or disconnecting, so the journal stays as it was.
    void inMode(PlayerMode m) { connection.playerMode = m; }
};

TEST_F(PlaybackControlTest, ServiceStreamOpensAndPlaysWithoutStoppingFirst)
{
    inMode(PlayerMode::ServiceListening);
    // The empty address takes the same path as a full one: it is stored, opened and played, and
    // neither a Disconnect nor a Stop comes first.
    for (const std::string url : {"http://srv/raved.cgi?t=12", ""}) {
        SCOPED_TRACE(url);
        journal.clear();
        control.PlayServiceStream(url);
        EXPECT_EQ(connection.currentStreamUrl, url);
        EXPECT_EQ(journal, (Journal{"OpenInput(" + url + ")", kPlay}));
    }
}

TEST_F(PlaybackControlTest, TheServiceCannotMakeThePlayerOpenLocalFiles)
{
    inMode(PlayerMode::ServiceListening);
    // Both ways in: a service track's stream, and the pane spot's input.
    const std::function<bool(const std::string&)> ways[] = {
        [&](const std::string& url) { return control.PlayServiceStream(url); },
        [&](const std::string& url) { return control.OpenInput(url); },
    };
    for (const auto& open : ways) {
        // An absolute path, a file: address and a relative path: three spellings of something
        // local, each of which has to be refused by both ways in.
        for (const std::string url : {"/etc/passwd", "file:///etc/passwd", "../MyStation.dat"}) {
            SCOPED_TRACE(url);
            journal.clear();
            EXPECT_FALSE(open(url));
            // Lines are counted rather than compared as a whole, so the same checks serve both
            // ways in. rfind with position 0 can only match at the start, which makes it a prefix
            // test.
            EXPECT_EQ(
                std::count_if(journal.begin(), journal.end(),
                              [](const std::string& e) { return e.rfind("OpenInput", 0) == 0; }),
                0);
            EXPECT_EQ(std::count(journal.begin(), journal.end(), kPlay), 0);
            EXPECT_EQ(std::count(journal.begin(), journal.end(),
                                 std::string("AddPanelMessage(") + kNotAStreamText + ",1,0)"),
                      1);
        }
    }
    journal.clear();
    // The counterpart: a network address is accepted, and OpenInput by itself sends no Play.
    EXPECT_TRUE(control.OpenInput("http://media.test/spot.mp3"));
    EXPECT_EQ(journal, Journal{"OpenInput(http://media.test/spot.mp3)"});
}

TEST_F(PlaybackControlTest, LocalFileLeavesTheServiceAndPlaysOnlyWhatCanBeOpened)
{
    struct Case
    {
        const char* name;
        PlayerMode mode;
        bool readable;
        Journal expected;
        PlayerMode after;
    };
    // Only the two service modes bring a Disconnect, and it comes before the open. A typed
    // stream's mode is left as it is. For an unreadable file the open is still sent and only the
    // Play is held back.
    const Case cases[] = {
        {"idle",
         PlayerMode::Idle,
         true,
         {"OpenInput(/m/a.mp3)", "ReadId3Tag(/m/a.mp3)", kPlay},
         PlayerMode::Idle},
        {"listening",
         PlayerMode::ServiceListening,
         true,
         {"Disconnect", "OpenInput(/m/a.mp3)", "ReadId3Tag(/m/a.mp3)", kPlay},
         PlayerMode::Idle},
        {"connecting",
         PlayerMode::ServiceConnecting,
         true,
         {"Disconnect", "OpenInput(/m/a.mp3)", "ReadId3Tag(/m/a.mp3)", kPlay},
         PlayerMode::Idle},
        {"after a typed url",
         PlayerMode::UserStream,
         true,
         {"OpenInput(/m/a.mp3)", "ReadId3Tag(/m/a.mp3)", kPlay},
         PlayerMode::UserStream},
        {"unreadable",
         PlayerMode::Idle,
         false,
         {"OpenInput(/m/a.mp3)", "ReadId3Tag(/m/a.mp3)"},
         PlayerMode::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        inMode(c.mode);
        // Set to 1 before each case so that the 0 checked below proves PlayLocalFile took the
        // playlist out of charge, even for a file it could not play.
        settings.playlistActive = 1;
        // Journal is just a vector of strings, used here as a list of paths. Assigning it each
        // time also clears the refusal left by an earlier case.
        tags.unreadable = c.readable ? Journal{} : Journal{"/m/a.mp3"};
        control.PlayLocalFile("/m/a.mp3");
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(connection.playerMode, c.after);
        EXPECT_EQ(settings.playlistActive, 0);
    }
}

TEST_F(PlaybackControlTest, TypedUrlLeavesTheServiceAndIsRemembered)
{
    inMode(PlayerMode::ServiceListening);
    // The part up to the last slash has 26 characters, and 26 + 174 = 200, longer than the
    // settings field can hold.
    const std::string url = "http://radio.example:8000/" + std::string(174, 's');
    ASSERT_EQ(url.size(), 200u);
    control.PlayUserUrl(url);
    EXPECT_EQ(journal, (Journal{"Disconnect", "RemovePanelMessages(16)", "OpenInput(" + url + ")",
                                kPlay, "RefreshDisplayPanel"}));
    // Disconnect puts the mode to Idle, so the control has to set UserStream after it; the other
    // way round this check would find Idle.
    EXPECT_EQ(connection.playerMode, PlayerMode::UserStream);
    // Only the remembered copy is cut, to its first 127 characters. The decoder was given all 200,
    // as the journal above shows.
    EXPECT_EQ(fieldText(settings.lastUrl), url.substr(0, 127));
}

TEST_F(PlaybackControlTest, NextAndPreviousWrapAroundThePlaylist)
{
    struct Case
    {
        const char* name;
        int count;
        int current;
        bool next;
        int opened;
        int ahead; // the entry opened ahead to follow it
    };
    // The expected indices wrap by the count. Forward, 7 + 1 = 8 and 8 mod 3 = 2; from -1 the
    // result is 0. Backward, the count is added first: -1 - 1 + 3 = 1, and from 0 it gives 2. The
    // entry opened ahead is the next one in list order even after a step back, and a list of one
    // opens itself ahead.
    const Case cases[] = {
        {"next with none current", 3, -1, true, 0, 1},
        {"next in the middle", 3, 1, true, 2, 0},
        {"next on the last wraps", 3, 2, true, 0, 1},
        {"next after entries were deleted", 3, 7, true, 2, 0},
        {"previous with none current", 3, -1, false, 1, 2},
        {"previous with none current, one entry", 1, -1, false, 0, 0},
        {"previous on the first wraps", 3, 0, false, 2, 0},
        {"previous in the middle", 3, 2, false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // Cleared for each case so that the 1 checked at the end shows that stepping to an entry
        // puts the playlist in charge.
        settings.playlistActive = 0;
        playlist.fill(c.count);
        playlist.currentIndex = c.current;
        c.next ? control.NextEntry(true) : control.PreviousEntry();
        const std::string e = "e" + std::to_string(c.opened);
        EXPECT_EQ(journal, (Journal{"OpenInput(" + e + ")", "ReadId3Tag(" + e + ")", kPlay,
                                    "OpenNextInput(e" + std::to_string(c.ahead) + ")"}));
        EXPECT_EQ(playlist.currentIndex, c.opened);
        EXPECT_EQ(settings.playlistActive, 1);
    }
}

// The entry opened ahead takes over without a new open: it becomes current, shows
// its tag, and the one after it is opened ahead in turn. One that could not be
// opened ahead is opened when its turn comes, and only then says why.
TEST_F(PlaybackControlTest, TheEntryOpenedAheadFollowsWithoutAnOpen)
{
    playlist.fill(3);
    playlist.currentIndex = 0;
    // Opens e1 and, since it plays, e2 ahead of it. It also turns playlistActive on, which the
    // EndOfInput further down relies on to continue the list.
    ASSERT_TRUE(control.startPlaylistEntry(1));
    journal.clear();
    // The decoder has already moved on to e2, so there must be no OpenInput and no Play, which
    // would start it over. Only the current index, the tag and the next entry opened ahead, e0,
    // follow.
    control.onPlayerState(static_cast<int>(PlayerStateCode::NextInput));
    EXPECT_EQ(journal, (Journal{"ReadId3Tag(e2)", "OpenNextInput(e0)"}));
    EXPECT_EQ(playlist.currentIndex, 2);

    journal.clear();
    // The failure is kept quiet and empties the queue. A NextInput after that has nothing to take
    // over, so the current index must stay at 2.
    control.onCommandFailed(static_cast<int>(ControlCode::OpenNextInput),
                            static_cast<int>(DecoderError::NotAudio));
    control.onPlayerState(static_cast<int>(PlayerStateCode::NextInput)); // nothing queued
    EXPECT_TRUE(journal.empty());
    // With nothing opened ahead the ordinary route is taken: rewind, then a full open of the entry
    // after index 2, which wraps to e0, and e1 is opened ahead in turn.
    control.onPlayerState(static_cast<int>(PlayerStateCode::EndOfInput));
    EXPECT_EQ(journal, (Journal{"Seek(0,1)", "OpenInput(e0)", "ReadId3Tag(e0)", kPlay,
                                "OpenNextInput(e1)"}));
}

TEST_F(PlaybackControlTest, EntryThatMayNotPlayStillBecomesCurrent)
{
    playlist.fill(2);
    tags.unreadable = {"e0"};
    control.NextEntry(true);
    EXPECT_EQ(journal, (Journal{"OpenInput(e0)", "ReadId3Tag(e0)"}));
    EXPECT_EQ(playlist.currentIndex, 0);
    // Because e0 was not played, the playlist is not put in charge and nothing is opened ahead,
    // although the current index has moved to 0.
    EXPECT_EQ(settings.playlistActive, 0);
}

TEST_F(PlaybackControlTest, DoubleClickedEntryDrivesThePlaylistEvenWhenRefused)
{
    playlist.fill(3);
    tags.unreadable = {"e1"};
    EXPECT_TRUE(control.startPlaylistEntry(1));
    EXPECT_EQ(journal, (Journal{"OpenInput(e1)", "ReadId3Tag(e1)"}));
    EXPECT_EQ(playlist.currentIndex, 1);
    // Unlike NextEntry, starting an entry directly puts the playlist in charge even if its tag
    // step refuses it, and it returns true: the result tells whether the index was valid, not
    // whether the entry plays.
    EXPECT_EQ(settings.playlistActive, 1);

    // With three entries the last index is 2, so 3 is the first one past the end. A bad index
    // brings a box and leaves the current entry as it was.
    for (int bad : {3, -1}) {
        journal.clear();
        EXPECT_FALSE(control.startPlaylistEntry(bad));
        EXPECT_EQ(journal, Journal{"MessageBox(Bad playlist.)"});
        EXPECT_EQ(playlist.currentIndex, 1);
    }
}

TEST_F(PlaybackControlTest, RestoredPlaylistOpensItsFirstEntryWithoutPlaying)
{
    playlist.fill(2);
    // False means open without playing. From -1 the step leads to e0, whose tag is read, but there
    // is no Play, no entry opened ahead and no change to playlistActive.
    control.NextEntry(false);
    EXPECT_EQ(journal, (Journal{"OpenInput(e0)", "ReadId3Tag(e0)"}));
    EXPECT_EQ(playlist.currentIndex, 0);
    EXPECT_EQ(settings.playlistActive, 0);
}

TEST_F(PlaybackControlTest, PlaylistCommandsWhileListening)
{
    playlist.fill(3);
    playlist.currentIndex = 1;
    inMode(PlayerMode::ServiceListening);

    // The face's Next and Previous are refused while listening (the command table);
    // the playlist window itself may still start an entry: it leaves the service once.
    control.PreviousEntry();
    EXPECT_EQ(journal, (Journal{"Disconnect", "OpenInput(e0)", "ReadId3Tag(e0)", kPlay,
                                "OpenNextInput(e1)"}));
    journal.clear();
    inMode(PlayerMode::ServiceListening);
    // Called directly, this plays the entry without opening another ahead; the line for the next
    // entry seen above belongs to the stepping methods.
    EXPECT_TRUE(control.PlayPlaylistEntry(2, true));
    EXPECT_EQ(journal, (Journal{"Disconnect", "OpenInput(e2)", "ReadId3Tag(e2)", kPlay}));

    // While the login is under way a started entry leaves the service too (the
    // station would replace it once logged in); one opened without playing does not.
    journal.clear();
    inMode(PlayerMode::ServiceConnecting);
    EXPECT_TRUE(control.PlayPlaylistEntry(1, false));
    EXPECT_EQ(journal, (Journal{"OpenInput(e1)", "ReadId3Tag(e1)"}));
    // The mode is not set again here: the open without playing left it at ServiceConnecting, so
    // this call is the one that disconnects.
    journal.clear();
    EXPECT_TRUE(control.PlayPlaylistEntry(1, true));
    EXPECT_EQ(journal, (Journal{"Disconnect", "OpenInput(e1)", "ReadId3Tag(e1)", kPlay}));
}

TEST_F(PlaybackControlTest, EmptyPlaylistOrBadIndexOpensNothing)
{
    // The list is still empty, so there is no entry to step to and all three calls return without
    // a line.
    control.NextEntry(true);
    control.PreviousEntry();
    control.NextEntry(false);
    playlist.fill(2);
    // Unlike startPlaylistEntry, which shows a box for a bad index, this one only returns false.
    EXPECT_FALSE(control.PlayPlaylistEntry(2, true));
    EXPECT_FALSE(control.PlayPlaylistEntry(-1, true));
    EXPECT_TRUE(journal.empty());
}

TEST_F(PlaybackControlTest, EndOfInput)
{
    struct Case
    {
        const char* name;
        PlayerMode mode;
        bool playlistActive;
        Journal expected;
    };
    // The service comes first: while listening, the end of a track asks for the next event even
    // though playlistActive is set. Otherwise the input is rewound, and an active playlist then
    // goes on from index 1 of 2 to index 0.
    const Case cases[] = {
        {"service continues the station", PlayerMode::ServiceListening, true, {"StartNextEvent"}},
        {"single file rewinds", PlayerMode::Idle, false, {"Seek(0,1)"}},
        {"typed url rewinds", PlayerMode::UserStream, false, {"Seek(0,1)"}},
        {"playlist wraps to its first entry",
         PlayerMode::Idle,
         true,
         {"Seek(0,1)", "OpenInput(e0)", "ReadId3Tag(e0)", kPlay, "OpenNextInput(e1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        inMode(c.mode);
        settings.playlistActive = c.playlistActive;
        playlist.fill(2);
        playlist.currentIndex = 1;
        control.onPlayerState(static_cast<int>(PlayerStateCode::EndOfInput));
        EXPECT_EQ(journal, c.expected);
    }
}

// A local file with a length seeks within it, in milliseconds of its length; a
// stream, the service's tracks and a file before its length is known do not.
TEST_F(PlaybackControlTest, OnlyALocalFileWithALengthSeeks)
{
    control.onInputName("/music/a.mp3");
    // No duration has been reported yet, so a local name alone does not allow seeking, and SeekTo
    // answers with nullopt.
    EXPECT_FALSE(control.canSeek());
    EXPECT_EQ(control.SeekTo(1000), std::nullopt);
    control.onTrackDuration(125);
    control.onElapsedTime(1, 0);
    journal.clear();
    // 125 seconds are 125000 ms, so 200000 is cut to that. The return value is the position really
    // sent, not the one asked for.
    EXPECT_EQ(control.SeekTo(200000), 125000); // kept within the file
    // Elapsed time was last reported as 1:00, yet this counts from 2:05: SeekTo moves the
    // control's own position at once, without waiting for the decoder. So 125 - 5 = 120 seconds,
    // sent as 120000.
    control.SeekBy(-5);                        // from 2:05
    control.SeekTo(-3);
    EXPECT_EQ(journal, (Journal{"SeekTo(125000)", "DrawTimeReadout", "SeekTo(120000)",
                                "DrawTimeReadout", "SeekTo(0)", "DrawTimeReadout"}));

    control.onInputName("http://radio.example/live");
    EXPECT_FALSE(control.canSeek());
    control.onInputName("/music/a.mp3");
    inMode(PlayerMode::ServiceListening);
    EXPECT_FALSE(control.canSeek());
}

// The open file's tag sets its gain, a tag of another file does not, and a new
// choice applies to the file that plays.
TEST_F(PlaybackControlTest, TheOpenFilesReplayGainIsWhatItPlaysAt)
{
    control.PlayLocalFile("/music/a.flac");
    journal.clear();
    const ReplayGainValues gains{-6.5, -4.0, std::nullopt, std::nullopt};
    // The gains are matched by path, so a tag that arrives for some other file cannot change what
    // is playing now.
    control.onLocalTag("/music/other.flac", gains);
    EXPECT_TRUE(journal.empty());
    control.onLocalTag("/music/a.flac", gains);
    // Album mode takes the second value and adds the 1.0 given with the choice: -4.0 + 1.0 = -3.0
    // dB, sent as -300. Before that the first value, -6.5, was in force, and Off sends 0. Each
    // choice takes effect without a new tag being read.
    control.setReplayGain({ReplayGainMode::Album, 1.0});
    control.setReplayGain({ReplayGainMode::Off, 0.0});
    EXPECT_EQ(journal, (Journal{"Control(38:-650,0)", "Control(38:-300,0)", "Control(38:0,0)"}));
}

// The entry opened ahead has its gain read ahead and given to the engine for the
// join; once it plays, its tag in its turn sets nothing again.
TEST_F(PlaybackControlTest, TheEntryOpenedAheadStartsAtItsOwnGain)
{
    // Declared before the control whose callback captures it by reference, so it outlives that
    // control.
    std::vector<std::string> askedAhead;
    PlaybackControl ahead{
        connection, settings,
        PlaybackPorts{&decoder, display, service, tags, playlist, prompts,
                      [&](const std::string& path) { askedAhead.push_back(path); }}};
    playlist.fill(3);
    ASSERT_TRUE(ahead.startPlaylistEntry(1));
    EXPECT_EQ(askedAhead, std::vector<std::string>{"e2"});
    journal.clear();
    const ReplayGainValues gains{-3.0, std::nullopt, std::nullopt, std::nullopt};
    // Ignored, since e2 is the entry waiting. Only the second call sends a gain, marked with 1 so
    // that the engine applies it at the join and not to e1, which still plays.
    ahead.onGainsAhead("e0", gains); // not the one opened ahead
    ahead.onGainsAhead("e2", gains);
    EXPECT_EQ(journal, Journal{"Control(38:-300,1)"});
    journal.clear();
    ahead.onPlayerState(static_cast<int>(PlayerStateCode::NextInput));
    // The tag brings the same -3.0 dB that the engine already has, so no further SetGain is sent.
    ahead.onLocalTag("e2", gains);
    EXPECT_EQ(journal, (Journal{"ReadId3Tag(e2)", "OpenNextInput(e0)"}));
}

// An entry the list moved on to by itself that cannot open is skipped with a notice
// on the panel, not a box, and the list goes on; once round a list of nothing but
// such entries it stops. An entry the listener chose still says why in a box.
TEST_F(PlaybackControlTest, ABrokenEntryReachedByItselfIsSkippedWithANotice)
{
    const int notAudio = static_cast<int>(DecoderError::NotAudio);
    const int noInput = static_cast<int>(DecoderError::NoInput);
    const int open = static_cast<int>(ControlCode::OpenInput);
    const int play = static_cast<int>(ControlCode::Play);
    playlist.fill(3);
    playlist.currentIndex = 0;
    settings.playlistActive = 1;
    // The list itself moves from e0 to e1, which is what makes the failures below count as reached
    // without the listener's choice.
    control.onPlayerState(static_cast<int>(PlayerStateCode::EndOfInput));
    journal.clear();
    control.onCommandFailed(open, notAudio);
    // The open and the Play were sent together, so a broken entry reports two failures. The second
    // must bring neither a box nor another skip, or e2 would be passed over too.
    control.onCommandFailed(play, noInput); // the Play that followed the failed open
    const std::string skipped =
        std::string("AddPanelMessage(Skipped e1: ") + DecoderErrorString(notAudio) + ",1,0)";
    EXPECT_EQ(journal,
              (Journal{skipped, "OpenInput(e2)", "ReadId3Tag(e2)", kPlay, "OpenNextInput(e0)"}));
    EXPECT_EQ(playlist.currentIndex, 2);

    // Every entry broken: once round the list and no further.
    journal.clear();
    // e1 has already failed and e2 is open. The first round skips e2 and opens e0; the second
    // finds e0 broken as well, which makes all three, and the list stops. The other rounds open
    // nothing, hence a count of 1.
    for (int i = 0; i < 5; ++i) {
        control.onCommandFailed(open, notAudio);
        control.onCommandFailed(play, noInput);
    }
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& e) { return e.starts_with("OpenInput("); }),
              1);

    // The listener's own choices, each after the list has moved on by itself: the
    // face's Next and Previous come through the commands port, as the window's
    // command table calls them.
    PlaybackCommands& commands = control;
    // Each action is a void lambda, which ASSERT_TRUE requires. A failed assertion inside one
    // leaves only that lambda, and the loop goes on.
    const std::vector<std::pair<const char*, std::function<void()>>> chosen = {
        {"an entry chosen in the list", [&] { ASSERT_TRUE(control.startPlaylistEntry(1)); }},
        {"Next", [&] { commands.NextEntry(true); }},
        {"Previous", [&] { commands.PreviousEntry(); }},
    };
    for (const auto& [name, choose] : chosen) {
        SCOPED_TRACE(name);
        // Puts the control back into the state of having moved on by itself, so that each choice
        // has to undo it; otherwise the failure would be skipped with a notice instead of shown in
        // a box.
        control.onPlayerState(static_cast<int>(PlayerStateCode::EndOfInput));
        choose();
        journal.clear();
        control.onCommandFailed(open, notAudio);
        EXPECT_EQ(journal, (Journal{std::string("MessageBox(Cannot Open Input\n") +
                                    DecoderErrorString(notAudio) + ")"}));
    }
}

TEST_F(PlaybackControlTest, StoppedClearsStereoAndOtherStatesAreIgnored)
{
    // Turns the stereo lamp on first, so that the later checks can tell a state that clears it
    // from one that leaves it alone.
    control.onStreamInfo(128, static_cast<int>(ChannelMode::JointStereo));
    ASSERT_TRUE(control.stereo());
    journal.clear();
    control.onPlayerState(static_cast<int>(PlayerStateCode::Playing));
    control.onPlayerState(static_cast<int>(PlayerStateCode::Paused));
    control.onPlayerState(9);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(control.stereo());
    control.onPlayerState(static_cast<int>(PlayerStateCode::Stopped));
    EXPECT_FALSE(control.stereo());
    EXPECT_EQ(journal, Journal{"RefreshDisplayPanel"});
}

TEST_F(PlaybackControlTest, FailedServicePlayIsRetriedOncePerConnection)
{
    inMode(PlayerMode::ServiceListening);
    control.PlayServiceStream("http://srv/raved.cgi?t=1");
    // A second stream is started so that the retry shows which address it uses: the latest one,
    // t=2.
    control.PlayServiceStream("http://srv/raved.cgi?t=2");
    journal.clear();

    const int play = static_cast<int>(ControlCode::Play);
    const int noFile = static_cast<int>(DecoderError::NoSuchFile);
    control.onCommandFailed(play, noFile);
    EXPECT_EQ(journal, (Journal{"OpenInput(http://srv/raved.cgi?t=2)", kPlay}));
    // A non-empty playRetryUsed records that the one retry has been spent. It lives in the
    // connection state rather than with the track.
    EXPECT_FALSE(connection.playRetryUsed.empty());
    EXPECT_EQ(connection.playerMode, PlayerMode::ServiceListening);

    journal.clear();
    // A new track does not bring the retry back, so this failure leaves the service first and then
    // says why in a box.
    control.PlayServiceStream("http://srv/raved.cgi?t=3");
    control.onCommandFailed(play, noFile);
    EXPECT_EQ(journal, (Journal{"OpenInput(http://srv/raved.cgi?t=3)", kPlay, "Disconnect",
                                "MessageBox(Cannot Play\n" +
                                    std::string(DecoderErrorString(noFile)) + ")"}));
}

TEST_F(PlaybackControlTest, OtherFailures)
{
    struct Case
    {
        const char* name;
        PlayerMode mode;
        ControlCode failed;
        Journal expected; // "<text>" stands for the decoder's error text
    };
    // In the service, a failed seek or pause disconnects without a word, while a failed open also
    // shows a box. Outside it nothing is disconnected: open and play failures bring a box, and a
    // failed stop brings nothing.
    const Case cases[] = {
        {"seek in the service", PlayerMode::ServiceListening, ControlCode::Seek, {"Disconnect"}},
        {"pause in the service", PlayerMode::ServiceListening, ControlCode::Pause, {"Disconnect"}},
        {"open in the service",
         PlayerMode::ServiceConnecting,
         ControlCode::OpenInput,
         {"Disconnect", "MessageBox(Cannot Open Input\n<text>)"}},
        {"open of a local file",
         PlayerMode::Idle,
         ControlCode::OpenInput,
         {"MessageBox(Cannot Open Input\n<text>)"}},
        {"play is retried only in the service",
         PlayerMode::UserStream,
         ControlCode::Play,
         {"MessageBox(Cannot Play\n<text>)"}},
        {"stop of a local file", PlayerMode::Idle, ControlCode::Stop, {}},
    };
    const int error = static_cast<int>(DecoderError::ConnectionRefused);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // Set for each case, because a Disconnect in the case before has left the mode at Idle.
        inMode(c.mode);
        control.onCommandFailed(static_cast<int>(c.failed), error);
        Journal expected = c.expected;
        for (std::string& line : expected) {
            // The 6 passed to replace below is the length of the placeholder <text>.
            if (auto at = line.find("<text>"); at != std::string::npos)
                line.replace(at, 6, DecoderErrorString(error));
        }
        EXPECT_EQ(journal, expected);
    }
}

TEST_F(PlaybackControlTest, FailedPlayInConnectingModeIsRetriedToo)
{
    inMode(PlayerMode::ServiceConnecting);
    // The address is put straight into the connection state, without PlayServiceStream, which
    // shows that the retry takes it from there. An error number of -1 does not prevent the retry.
    connection.currentStreamUrl = "http://srv/raved.cgi?t=4";
    control.onCommandFailed(static_cast<int>(ControlCode::Play), -1);
    EXPECT_EQ(journal, (Journal{"OpenInput(http://srv/raved.cgi?t=4)", kPlay}));
}

TEST_F(PlaybackControlTest, TimeReadout)
{
    struct Case
    {
        const char* name;
        PlayerMode mode;
        bool countDown;
        std::optional<uint32_t> duration;
        int elapsedMinutes, elapsedSeconds;
        std::optional<TimeReadout> shown;
    };
    // 205 seconds are 3:25. Counting down at 1:05 leaves 205 - 65 = 140, shown as 2:20; 185 - 90 =
    // 95 gives 1:35. At 1:02 of a 60 second track the rest is held at zero, since 60 - 62 in
    // unsigned arithmetic would wrap to a huge number. Without a duration, or in the service,
    // there is no readout even though elapsed time is known.
    const Case cases[] = {
        {"no duration reported", PlayerMode::Idle, false, std::nullopt, 1, 5, std::nullopt},
        {"listening to the service", PlayerMode::ServiceListening, false, 205, 1, 5, std::nullopt},
        {"counting up", PlayerMode::Idle, false, 205, 1, 5, TimeReadout{1, 5}},
        {"counting down", PlayerMode::Idle, true, 205, 1, 5, TimeReadout{2, 20}},
        {"counting down borrows a minute", PlayerMode::Idle, true, 185, 1, 30, TimeReadout{1, 35}},
        {"whole minutes still show", PlayerMode::UserStream, true, 180, 0, 0, TimeReadout{3, 0}},
        {"past the end shows zero", PlayerMode::Idle, true, 60, 1, 2, TimeReadout{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inMode(c.mode);
        settings.showRemainingTime = c.countDown;
        control.PlayServiceStream("x"); // a new input forgets the last duration
        if (c.duration)
            control.onTrackDuration(*c.duration);
        control.onElapsedTime(c.elapsedMinutes, c.elapsedSeconds);
        const std::optional<TimeReadout> shown = control.timeReadout();
        // An ASSERT rather than an EXPECT, because the lines below read both optionals after
        // testing only one of them.
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        if (shown) {
            EXPECT_EQ(shown->minutes, c.shown->minutes);
            EXPECT_EQ(shown->seconds, c.shown->seconds);
        }
    }
}

TEST_F(PlaybackControlTest, ReadoutNotificationsRedrawWhatTheyChange)
{
    control.onTrackDuration(125);
    control.onElapsedTime(0, 7);
    control.onStreamInfo(320, static_cast<int>(ChannelMode::Stereo));
    // The time notification redraws only the readout, while a new duration or new stream
    // information refreshes the whole panel.
    EXPECT_EQ(journal, (Journal{"RefreshDisplayPanel", "DrawTimeReadout", "RefreshDisplayPanel"}));
    EXPECT_EQ(control.bitRate(), 320);

    // Stereo and joint stereo light the lamp; dual channel does not, although it has two channels
    // as well.
    const std::pair<ChannelMode, bool> modes[] = {{ChannelMode::Stereo, true},
                                                  {ChannelMode::JointStereo, true},
                                                  {ChannelMode::DualChannel, false},
                                                  {ChannelMode::Mono, false}};
    for (auto [mode, stereo] : modes) {
        control.onStreamInfo(64, static_cast<int>(mode));
        EXPECT_EQ(control.stereo(), stereo) << static_cast<int>(mode);
    }

    control.ResetTrackReadouts();
    EXPECT_EQ(control.bitRate(), 0);
    EXPECT_FALSE(control.timeReadout().has_value());
}

TEST_F(PlaybackControlTest, ANewInputForgetsTheBitRateAndLampOfTheLastOne)
{
    const std::pair<const char*, std::function<void()>> starts[] = {
        {"typed address", [&] { control.PlayUserUrl("http://gone.example/live"); }},
        {"local file", [&] { control.PlayLocalFile("/music/next.mp3"); }},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        control.onStreamInfo(128, static_cast<int>(ChannelMode::JointStereo));
        start();
        // Play fails before any new stream information arrives, so the 128 and the lamp would
        // still be those of the previous input if starting the new one had not cleared them.
        control.onCommandFailed(static_cast<int>(ControlCode::Play),
                                static_cast<int>(DecoderError::HostNotFound));
        EXPECT_EQ(control.bitRate(), 0);
        EXPECT_FALSE(control.stereo());
    }
}

TEST_F(PlaybackControlTest, SongTitleFromTheInputName)
{
    // The title is what follows the last slash or backslash, so a stream address without a path
    // gives its host and port. An address that ends in a slash has nothing after it and is kept
    // whole, while the service's own script address gives an empty title. The byte E9 is not valid
    // UTF-8 there, so it is read as Latin-1 and becomes C3 A9.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Music/a b.mp3", "a b.mp3"},
        {"C:\\Music\\x\\b.mp3", "b.mp3"},
        {"tcp://stream.example:8000", "stream.example:8000"},
        {"http://host/dir/", "http://host/dir/"},
        {"http://srv/raved.cgi?track=5", ""},
        {"plain.mp3", "plain.mp3"},
        {"/home/u/Music/caf\xe9.mp3", "caf\xc3\xa9.mp3"}, // a Latin-1 name, shown as such
    };
    for (const auto& [name, title] : cases) {
        SCOPED_TRACE(name);
        journal.clear();
        control.onInputName(name);
        EXPECT_EQ(journal, (Journal{"ClearTicker", "SetSong(" + std::string(title) + ")",
                                    "RefreshDisplayPanel"}));
    }

    journal.clear();
    // An empty name changes nothing: ticker, song and panel are all left as they are.
    control.onInputName("");
    EXPECT_TRUE(journal.empty());
    inMode(PlayerMode::ServiceListening);
    // While listening, the input name leaves ticker and song alone, and only the panel is
    // refreshed.
    control.onInputName("http://srv/raved.cgi?track=5");
    EXPECT_EQ(journal, Journal{"RefreshDisplayPanel"});
}

// The listener call carries no text, so this reads title and name back from the control at that
// moment. The journal therefore shows what a listener finds during the call, and a control that
// notified before storing the new text would fail.
class StreamTextJournal final : public StreamTextListener
{
public:
    StreamTextJournal(Journal& j, const PlaybackControl& c) : m_j(j), m_c(c) {}
    void streamTextsChanged() override
    {
        m_j.push_back("StreamTexts(" + m_c.streamTitle() + "|" + m_c.streamName() + ")");
    }

private:
    Journal& m_j;
    const PlaybackControl& m_c;
};

TEST_F(PlaybackControlTest, ATypedStreamsTitlesBecomeTheSongAndItsNameTheStation)
{
    StreamTextJournal texts(journal, control);
    control.addStreamTextListener(&texts);
    control.PlayUserUrl("http://radio.example/live");
    // Gives the song the title live, which the step with an empty stream title falls back to.
    control.onInputName("http://radio.example/live");
    journal.clear();

    // The steps form one sequence and cannot be reordered: each expected line contains the title
    // or name left by the step before it. In the last one the listener hears of the cleared texts
    // before the new input is opened, so nothing from the old stream is shown for the new one.
    struct Step
    {
        const char* what;
        std::function<void()> notify;
        Journal calls;
    } steps[] = {
        {"the stream's name",
         [&] { control.onStreamName("Night FM"); },
         {"RefreshDisplayPanel", "StreamTexts(|Night FM)"}},
        {"a title",
         [&] { control.onStreamTitle("Artist - One"); },
         {"ClearTicker", "SetSong(Artist - One)", "StreamTexts(Artist - One|Night FM)"}},
        {"the same title again", [&] { control.onStreamTitle("Artist - One"); }, {}},
        {"the next title",
         [&] { control.onStreamTitle("Artist - Two"); },
         {"ClearTicker", "SetSong(Artist - Two)", "StreamTexts(Artist - Two|Night FM)"}},
        {"no title any more: the address's title again",
         [&] { control.onStreamTitle(""); },
         {"ClearTicker", "SetSong(live)", "StreamTexts(|Night FM)"}},
        {"a new input forgets what the stream said",
         [&] { control.PlayUserUrl("tcp://other.example:8000"); },
         {"RemovePanelMessages(16)", "RefreshDisplayPanel", "StreamTexts(|)",
          "OpenInput(tcp://other.example:8000)", kPlay, "RefreshDisplayPanel"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        journal.clear();
        step.notify();
        EXPECT_EQ(journal, step.calls);
    }

    // While listening to the service its own track texts rule.
    inMode(PlayerMode::ServiceListening);
    journal.clear();
    // Neither text is stored nor announced in this mode, so the getters still give the empty
    // strings left by the last typed address.
    control.onStreamName("Night FM");
    control.onStreamTitle("Artist - One");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(control.streamTitle(), "");
    EXPECT_EQ(control.streamName(), "");

    // After removal the song title still changes but no StreamTexts line follows. The control
    // holds a plain pointer to a local object, so the listener is taken off before it goes out of
    // scope.
    control.removeStreamTextListener(&texts);
    inMode(PlayerMode::UserStream);
    control.onStreamTitle("Artist - Three");
    EXPECT_EQ(journal, (Journal{"ClearTicker", "SetSong(Artist - Three)"}));
    EXPECT_EQ(control.streamTitle(), "Artist - Three");
}

TEST_F(PlaybackControlTest, TransportCommandsGoStraightToTheDecoder)
{
    // The mode makes no difference to these three: each sends exactly one message, and none of
    // them disconnects or stops first.
    inMode(PlayerMode::ServiceListening);
    control.Pause();
    control.Play();
    control.Stop();
    EXPECT_EQ(journal, (Journal{kPause, kPlay, kStop}));
}

// With the real tag reader: a file that is not there is offered to the decoder,
// which reports the failure, but it is never played.
TEST(PlaybackControlWithTags, MissingLocalFileIsOpenedButNotPlayed)
{
    Journal journal;
    ConnectionState connection;
    SettingsRecord settings{};
    JournalDecoder decoder{journal};
    test::RecordingDisplay display{&journal};
    JournalService service{journal, connection};
    JournalPrompts prompts{journal};
    // The real reader stands in for JournalTags, so there are no ReadId3Tag lines here. Its trace
    // is the RemovePanelMessages(16) that it sends to the display.
    Id3TagReader tags{display, prompts};
    FakePlaylist playlist;
    PlaybackControl control{connection, settings,
                            PlaybackPorts{&decoder, display, service, tags, playlist, prompts}};
    ScratchDir dir;

    const std::string missing = dir.file("gone.mp3");
    control.PlayLocalFile(missing);
    EXPECT_EQ(journal, (Journal{"OpenInput(" + missing + ")", "RemovePanelMessages(16)"}));

    journal.clear();
    // Sixty-four zero bytes hold no tag at all, yet the file is played: what counts is whether it
    // can be opened, not whether a tag is found.
    const std::string present = dir.write("here.mp3", std::string(64, '\0'));
    control.PlayLocalFile(present);
    EXPECT_EQ(journal, (Journal{"OpenInput(" + present + ")", "RemovePanelMessages(16)", kPlay}));
}

TEST(PlaybackControlWithoutDecoder, EverySendDoesNothing)
{
    Journal journal;
    ConnectionState connection;
    SettingsRecord settings{};
    test::RecordingDisplay display{&journal};
    JournalService service{journal, connection};
    JournalTags tags{journal};
    FakePlaylist playlist;
    JournalPrompts prompts{journal};
    PlaybackControl control{connection, settings,
                            PlaybackPorts{nullptr, display, service, tags, playlist, prompts}};
    control.PlayLocalFile("/a.mp3");
    control.PlayUserUrl("http://h/s");
    control.onPlayerState(static_cast<int>(PlayerStateCode::EndOfInput));
    EXPECT_EQ(journal,
              (Journal{"ReadId3Tag(/a.mp3)", "RemovePanelMessages(16)", "RefreshDisplayPanel"}));
}

} // namespace
} // namespace velkari
