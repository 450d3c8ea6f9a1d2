// The player as the desktop's media controls see it: the service's track and
// its rules, a local file's tag and length, the cover written for clients, and
// which changes are announced.

#include "display/imagetarget.h"
#include "local/id3tag.h"
#include "local/playlist.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "support/recordingprompts.h"
#include "support/tempdir.h"
#include "ui/mediasession.h"
#include "ui/player_window.h"

#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace velkari {
namespace {

// Builds a media session over real player state and checks the snapshot it gives to desktop
// clients, the commands it sends back and the cover file it writes. The tests change the
// connection, tag, cover or stream texts in place, report playback through the session's on...
// methods, then read mediaState, which reflects the values of that moment. Cover work is split: a
// request drops the old file, and a later Tick writes the new one once a picture has been drawn.
// The last test needs no session, as it compares two snapshots directly.
struct SessionWorld
{
    // Declared first and so destroyed last: the folder that receives the cover outlives the
    // session writing to it.
    test::TempDir dir;
    ConnectionState connection;
    Id3Tag tag;
    SettingsRecord settings{};
    test::RecordingPrompts prompts;
    Playlist playlist{settings, prompts};
    ImageTarget cover{QSize(47, 47)};
    std::vector<int> commands;
    std::string streamTitle, streamName;
    // Comes after the objects its ports refer to, so they are built before it and destroyed after
    // it.
    MediaSession session{MediaSessionPorts{connection,
                                           tag,
                                           playlist,
                                           cover,
                                           [this](int id) { commands.push_back(id); },
                                           {},
                                           {},
                                           {},
                                           {},
                                           [this] { return streamTitle; },
                                           [this] { return streamName; },
                                           dir.path(),
                                           [this] { ++quits; }}};
    // Initialised after the session whose callback increments it, so that callback must not run
    // during the session's construction.
    int quits = 0;
};

// The cover file passes with the session: the runtime folder when it is a real
// folder named by an absolute path, the data folder otherwise.
TEST(MediaSessionCover, GoesToTheRuntimeFolderWhenThereIsOne)
{
    test::TempDir runtime;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer is
    // only compared with null.
    const std::string kept = before != nullptr ? before : "";
    const struct
    {
        // nullopt removes the variable, while an empty string leaves it set but blank; both must
        // lead to the data folder.
        std::optional<std::string> runtime;
        std::string folder;
    } cases[] = {
        {runtime.path(), runtime.path()},
        {std::nullopt, "/data"},
        {"", "/data"},
        {"relative/run", "/data"},
        {runtime.file("missing"), "/data"},
    };
    for (const auto& c : cases) {
        if (c.runtime)
            ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(MediaSession::coverFolderFor("/data"), c.folder) << c.runtime.value_or("unset");
    }
    // Restores an unset variable as unset rather than empty. The loop uses EXPECT, not ASSERT, so
    // a failed case still gets here and later tests see the original environment.
    if (before != nullptr)
        ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(MediaSession, AServiceTrackNamesItsTrackAndNextAndPreviousStayTheFacesOwn)
{
    SessionWorld w;
    // With a playlist entry present, the refusal of Next below comes from the listening mode and
    // not from an empty playlist.
    w.playlist.addFiles({"/music/a.mp3"});
    w.connection.playerMode = PlayerMode::ServiceListening;
    w.connection.currentTrack = std::make_unique<TrackInfo>();
    w.connection.currentTrack->trackId = 7;
    w.connection.currentTrack->title = "Service Song";
    w.connection.currentTrack->artist = "Service Artist";
    w.connection.currentTrack->album = "Service Album";
    w.session.onInputName("http://127.0.0.1:1/raved.cgi?t=7");
    w.session.onPlayerState(static_cast<int>(PlayerStateCode::Playing));

    MediaState s = w.session.mediaState();
    EXPECT_EQ(s.status, MediaStatus::Playing);
    EXPECT_EQ(s.track.title, "Service Song");
    EXPECT_EQ(s.track.artist, "Service Artist");
    EXPECT_EQ(s.track.album, "Service Album");
    EXPECT_EQ(s.track.lengthUs, std::nullopt);
    EXPECT_FALSE(s.canGoNext) << "the face ignores Next while listening";
    EXPECT_FALSE(s.canGoPrevious);
    EXPECT_TRUE(s.canPause);

    // Commands go through the face's own handler, which applies its rules.
    w.session.Next();
    // The state reported above is Playing, so the toggle becomes a press of Pause. Next is passed
    // on too, although canGoNext is false.
    w.session.PlayPause();
    EXPECT_EQ(w.commands, (std::vector<int>{skin::NextButton, skin::PauseButton}));
    // Quit is no Exit click: it takes the quit from outside, which asks nothing.
    w.session.Quit();
    EXPECT_EQ(w.quits, 1);
    // Still the two earlier commands: Quit went through its own callback and pressed no button.
    EXPECT_EQ(w.commands.size(), 2u);

    // The cover the face received is written for clients; a new track drops it.
    w.session.CoverRequested();
    // A tick after the request but before any drawing must not publish a picture, or clients would
    // be shown a stale or blank cover.
    w.session.Tick();
    EXPECT_EQ(w.session.mediaState().track.artUrl, "") << "nothing arrived yet";
    QImage picture(47, 47, QImage::Format_RGB32);
    picture.fill(Qt::red);
    w.cover.drawPicture(picture);
    w.session.Tick();
    s = w.session.mediaState();
    // Clients get a URL, so it is turned back into a path; one that is not a file URL gives an
    // empty string and stops the test at the assertion.
    const std::string file =
        QUrl(QString::fromStdString(s.track.artUrl)).toLocalFile().toStdString();
    ASSERT_FALSE(file.empty()) << s.track.artUrl;
    EXPECT_EQ(QImage(QString::fromStdString(file)).pixelColor(10, 10), QColor(Qt::red));
    // The old file and its URL go at the request itself, without waiting for a tick, so the
    // previous track's cover is never offered for the new one.
    w.session.CoverRequested();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(w.session.mediaState().track.artUrl, "");
}

TEST(MediaSession, ALocalFileNamesItsTagLengthAndPosition)
{
    SessionWorld w;
    w.session.onInputName("/music/Some Song.mp3");
    MediaState s = w.session.mediaState();
    EXPECT_EQ(s.track.title, "Some Song.mp3") << "a file without a tag is named by its name";
    EXPECT_FALSE(s.canGoNext) << "nothing to go to without a playlist";
    w.tag.title = "Tagged";
    w.tag.artist = "Tag Artist";
    // The length arrives in whole seconds and is published in microseconds: 125 becomes
    // 125'000'000.
    w.session.onTrackDuration(125);
    // Minutes and seconds: 1 min 5 s is 65 s, published as 65'000'000 microseconds.
    w.session.onElapsedTime(1, 5);
    s = w.session.mediaState();
    EXPECT_EQ(s.track.title, "Tagged");
    EXPECT_EQ(s.track.artist, "Tag Artist");
    EXPECT_EQ(s.track.lengthUs, std::optional<int64_t>(125'000'000));
    EXPECT_EQ(s.positionUs, std::optional<int64_t>(65'000'000));
    const std::string id = s.track.id;
    // The path is the same, so the id cannot be derived from the name alone; the restart also
    // clears the length until a new duration is reported.
    w.session.onInputName("/music/Some Song.mp3");
    EXPECT_NE(w.session.mediaState().track.id, id) << "playing it again is a new track";
    EXPECT_EQ(w.session.mediaState().track.lengthUs, std::nullopt);
}

TEST(MediaSession, ATypedStreamIsNamedByWhatItAnnounces)
{
    SessionWorld w;
    w.connection.playerMode = PlayerMode::UserStream;
    w.session.onInputName("tcp://radio.example:8000");
    const struct
    {
        // The title shown is the announced song, else the station name, else the address. The
        // station name becomes the album only when a song takes the title, so it never appears
        // twice.
        const char* title;
        const char* name;
        const char* shownTitle;
        const char* shownAlbum;
    } cases[] = {
        {"", "", "tcp://radio.example:8000", ""},
        {"", "Night Radio", "Night Radio", ""},
        {"Song - Singer", "Night Radio", "Song - Singer", "Night Radio"},
        {"Song - Singer", "", "Song - Singer", ""},
    };
    for (const auto& c : cases) {
        // Only the texts change between cases; no new input name is reported, so the snapshot has
        // to ask the callbacks each time.
        w.streamTitle = c.title;
        w.streamName = c.name;
        const MediaState s = w.session.mediaState();
        EXPECT_EQ(s.track.title, c.shownTitle);
        EXPECT_EQ(s.track.album, c.shownAlbum);
        EXPECT_EQ(s.track.lengthUs, std::nullopt);
    }
}

TEST(MediaSession, OnlyWhatChangedIsAnnouncedAndNeverThePosition)
{
    MediaState a;
    a.track.id = "t1";
    a.volume = 0.5;
    a.hasVolume = true;
    const struct
    {
        // Lambdas without captures convert to this plain function pointer, so each case can touch
        // nothing but the state passed to it.
        void (*change)(MediaState&);
        // Compared as a vector, so the order of announcement counts as well as the content. A
        // volume step of 0.0004 is too small to announce, 0.1 is not, and losing the volume
        // altogether is announced as Volume.
        std::vector<MediaProperty> announced;
    } cases[] = {
        {[](MediaState&) {}, {}},
        {[](MediaState& s) { s.positionUs = 5; }, {}},
        {[](MediaState& s) { s.volume = 0.5004; }, {}},
        {[](MediaState& s) { s.volume = 0.6; }, {MediaProperty::Volume}},
        {[](MediaState& s) { s.hasVolume = false; }, {MediaProperty::Volume}},
        {[](MediaState& s) { s.track.title = "x"; }, {MediaProperty::Metadata}},
        {[](MediaState& s) {
             s.status = MediaStatus::Playing;
             s.canGoNext = true;
         },
         {MediaProperty::PlaybackStatus, MediaProperty::CanGoNext}},
    };
    for (const auto& c : cases) {
        // Each case edits a fresh copy, so the differences found are its own and not left over
        // from the case before.
        MediaState b = a;
        c.change(b);
        EXPECT_EQ(ChangedMediaProperties(a, b), c.announced);
    }
}

} // namespace
} // namespace velkari
