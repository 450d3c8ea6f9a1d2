// Playback control driving the real audio engine (silent null output, as fast as it
// decodes): the playlist advancing at each end of input, titles from input names,
// tag pages, and the engine's own failure text in the boxes.

#include "enginefixtures.h"
#include "local/id3tag.h"
#include "local/playlist.h"
#include "playback/playbackcontrol.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "support/coreapp.h"
#include "support/recordingdisplay.h"
#include "support/recordingprompts.h"
#include "support/tagfixtures.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velkari {
namespace {

class NoService final : public ServicePort
{
public:
    void Disconnect() override { ++disconnects; }
    void StartNextEvent() override { ++nextEvents; }
    int disconnects = 0;
    int nextEvents = 0;
};

// Counts end-of-input notices next to playback control, so a test can wait for them.
class EndCounter final : public DecoderEvents
{
public:
    void onPlayerState(int state) override
    {
        if (state == static_cast<int>(PlayerStateCode::EndOfInput))
            ++ends;
    }
    int ends = 0;
};

// Whether the stereo lamp was lit when the stream's channel mode was told.
class StereoWatch final : public DecoderEvents
{
public:
    explicit StereoWatch(const PlaybackControl& control) : m_control(control) {}
    void onStreamInfo(int16_t, int) override { lit = lit || m_control.stereo(); }
    bool lit = false;

private:
    const PlaybackControl& m_control;
};

class PlaybackWithEngine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new test::TempDir;
        // long.mp3 lasts long enough that the fast output cannot play it to its end
        // between a Play and the Pause sent right after it, on any machine.
        ok = test::makeToneMp3(dir->file("one.mp3"), 0.5, 440, 128, 2) &&
             test::makeToneMp3(dir->file("two.mp3"), 0.5, 880, 64, 1) &&
             test::makeToneMp3(dir->file("long.mp3"), 30, 440, 128, 2);
        if (!ok)
            return;
        // ID3v1 tag on the second file: artist and title only.
        std::string tag(128, '\0');
        tag.replace(0, 3, "TAG");
        tag.replace(3, 5, "Title");
        tag.replace(33, 6, "Artist");
        tag[127] = static_cast<char>(255);
        test::writeFile(dir->file("two.mp3"), test::readFile(dir->file("two.mp3")) + tag);
        test::writeFile(dir->file("text.mp3"), std::string(20000, 'x'));
        // A file whose two tags disagree, and one behind a damaged ID3v2 header.
        const std::string tone = test::readFile(dir->file("one.mp3"));
        test::writeFile(dir->file("both.mp3"),
                        tone + test::id3v1Block({"Old", "Someone else"}, 255));
        ok = test::writeId3v2Tag(dir->file("both.mp3"), {"Caf\xC3\xA9 \xE2\x99\xAA", "Artist"},
                                 test::Id3v2Form::V23Utf16);
        test::writeFile(dir->file("damaged.mp3"), test::damagedId3v2Header() + tone);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(ok) << "sox or lame could not make the fixtures";
        test::coreApp();
        EngineOptions options;
        options.audioOutput = "null";
        options.nullAsFastAsPossible = true;
        player = std::make_unique<CPlayerEvents>(prompts, options);
        ASSERT_NE(player->ControlHandle(), nullptr);
        control = std::make_unique<PlaybackControl>(
            connection, settings,
            PlaybackPorts{player->ControlHandle(), display, service, tags, playlist, prompts});
        player->addListener(control.get());
        player->addListener(&ends);
    }
    void TearDown() override
    {
        if (player) {
            player->removeListener(&ends);
            player->removeListener(control.get());
        }
    }

    bool songShown(const std::string& title) const
    {
        return std::count(display.calls.begin(), display.calls.end(), "SetSong(" + title + ")") > 0;
    }

    static test::TempDir* dir;
    static bool ok;

    ConnectionState connection;
    SettingsRecord settings{};
    test::RecordingDisplay display;
    NoService service;
    test::RecordingPrompts prompts;
    Id3TagReader tags{display, prompts};
    std::string storedPlaylist;
    Playlist playlist{settings, storedPlaylist, prompts};
    EndCounter ends;
    std::unique_ptr<CPlayerEvents> player;
    std::unique_ptr<PlaybackControl> control;
};

test::TempDir* PlaybackWithEngine::dir = nullptr;
bool PlaybackWithEngine::ok = false;

TEST_F(PlaybackWithEngine, PlaylistAdvancesAndWrapsAtEachEndOfInput)
{
    playlist.addFiles({dir->file("one.mp3"), dir->file("two.mp3")});
    ASSERT_TRUE(control->startPlaylistEntry(0));

    // The window's tick takes each tag once it is read.
    EXPECT_TRUE(test::pumpUntil([&] {
        tags.collect();
        return playlist.current() == 0 && ends.ends >= 2;
    }));
    EXPECT_TRUE(songShown("one.mp3"));
    EXPECT_TRUE(songShown("two.mp3"));
    EXPECT_EQ(settings.playlistActive, 1);
    EXPECT_TRUE(prompts.messageBoxes.empty());
    EXPECT_EQ(service.disconnects + service.nextEvents, 0);

    // The fast output plays an entry to its end before a tick could take its
    // tag; opened and left waiting, the entry's tag shows.
    ASSERT_TRUE(control->PlayPlaylistEntry(1, false));
    EXPECT_TRUE(test::pumpUntil([&] {
        tags.collect();
        return !tags.reading();
    }));
    EXPECT_NE(std::find(display.calls.begin(), display.calls.end(),
                        "AddPanelMessage(artist - Artist\ntitle - Title\n,0,16)"),
              display.calls.end());
}

TEST_F(PlaybackWithEngine, SingleFileStaysLoadedWithItsLengthKnown)
{
    control->PlayLocalFile(dir->file("one.mp3"));
    ASSERT_TRUE(test::pumpUntil([&] { return ends.ends >= 1; }));
    // Let anything the rewind causes arrive: it must not start the file again.
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(ends.ends, 1);
    const std::optional<TimeReadout> shown = control->timeReadout();
    ASSERT_TRUE(shown.has_value());
    EXPECT_GT(control->bitRate(), 0);
    EXPECT_TRUE(prompts.messageBoxes.empty());
}

TEST_F(PlaybackWithEngine, VersionTwoTagsShowAndADamagedOneDoesNotStopTheFile)
{
    control->PlayLocalFile(dir->file("both.mp3"));
    ASSERT_TRUE(test::pumpUntil([&] {
        tags.collect();
        return ends.ends >= 1 && !tags.reading();
    }));
    EXPECT_NE(
        std::find(display.calls.begin(), display.calls.end(),
                  "AddPanelMessage(artist - Artist\ntitle - Caf\xC3\xA9 \xE2\x99\xAA\n,0,16)"),
        display.calls.end());

    display.calls.clear();
    control->PlayLocalFile(dir->file("damaged.mp3"));
    ASSERT_TRUE(test::pumpUntil([&] { return ends.ends >= 2; }))
        << ::testing::PrintToString(prompts.messageBoxes);
    EXPECT_TRUE(songShown("damaged.mp3"));
    EXPECT_GT(control->bitRate(), 0);
    EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{});
}

TEST_F(PlaybackWithEngine, AnInputThatCannotOpenShowsOneBoxWithTheEnginesText)
{
    ASSERT_EQ(::mkfifo(dir->file("pipe.mp3").c_str(), 0600) == 0 || errno == EEXIST, true);
    struct Case
    {
        const char* name;
        std::function<void()> start;
        DecoderError error;
    };
    const Case cases[] = {
        {"not MPEG audio", [&] { control->PlayLocalFile(dir->file("text.mp3")); },
         DecoderError::NotAudio},
        // Nobody writes to the pipe: the engine must not wait for a writer.
        {"a pipe in the playlist",
         [&] {
             playlist.addFiles({dir->file("pipe.mp3")});
             control->startPlaylistEntry(playlist.count() - 1);
         },
         DecoderError::NotAFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messageBoxes.clear();
        c.start();
        ASSERT_TRUE(test::pumpUntil([&] { return !prompts.messageBoxes.empty(); }));
        // Let the failed Play that followed the open arrive too.
        test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(prompts.messageBoxes,
                  std::vector<std::string>{std::string("Cannot Open Input\n") +
                                           DecoderErrorString(static_cast<int>(c.error))});
    }
    // A Play pressed later, with no input, still says so.
    prompts.messageBoxes.clear();
    control->Play();
    ASSERT_TRUE(test::pumpUntil([&] { return !prompts.messageBoxes.empty(); }));
    EXPECT_EQ(
        prompts.messageBoxes,
        std::vector<std::string>{std::string("Cannot Play\n") +
                                 DecoderErrorString(static_cast<int>(DecoderError::NoInput))});
}

// Two gigabytes of zeros named .mp3 (sparse: no disk is used). The window's loop
// keeps turning while the tag is looked for and the engine gives up on the file.
TEST_F(PlaybackWithEngine, AHugeFileOfZerosIsRefusedWithoutHoldingTheWindow)
{
    const std::string zeros = dir->file("zeros.mp3");
    {
        std::ofstream(zeros).close();
        std::error_code ec;
        std::filesystem::resize_file(zeros, 2LL << 30, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTurn);
        lastTurn = clock.elapsed();
    });
    clock.start();
    turns.start(5);
    control->PlayLocalFile(zeros);
    longestGap = std::max(longestGap, clock.elapsed() - lastTurn);
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            tags.collect();
            return !prompts.messageBoxes.empty();
        },
        std::chrono::seconds(30)));
    const qint64 refusedAfter = clock.elapsed();
    turns.stop();
    std::fprintf(stderr, "2 GB of zeros: refused after %lld ms, the loop's longest gap %lld ms\n",
                 static_cast<long long>(refusedAfter), static_cast<long long>(longestGap));
    EXPECT_EQ(prompts.messageBoxes.front(),
              std::string("Cannot Open Input\n") +
                  DecoderErrorString(static_cast<int>(DecoderError::NotAudio)));
    // Far above the figures printed: a whole-file scan takes many seconds.
    EXPECT_LT(longestGap, 1000);
    EXPECT_LT(refusedAfter, 5000);
    std::filesystem::remove(zeros);
}

TEST_F(PlaybackWithEngine, TheStereoLampLightsAgainAfterStopThenPlay)
{
    // Paused at once, so the fast silent output cannot reach the end first.
    control->PlayLocalFile(dir->file("long.mp3"));
    control->Pause();
    ASSERT_TRUE(test::pumpUntil([&] { return control->stereo(); }));
    control->Stop();
    ASSERT_TRUE(test::pumpUntil([&] { return !control->stereo(); }));
    // The fast output may play the file to its end, putting the lamp out again,
    // before a slow machine comes round to look: the lamp is read as the stream's
    // news arrives, by a listener that hears it after playback control.
    StereoWatch watch(*control);
    player->addListener(&watch);
    control->Play();
    EXPECT_TRUE(test::pumpUntil([&] { return watch.lit; }));
    player->removeListener(&watch);
    EXPECT_TRUE(prompts.messageBoxes.empty());
}

} // namespace
} // namespace velkari
