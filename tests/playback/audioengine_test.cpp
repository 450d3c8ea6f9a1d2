// The audio engine played for real: MP3 files made by sox and lame, decoded and
// written through the wav output (or the silent null output), read back and measured.

#include "enginefixtures.h"
#include "playback/decoder.h"
#include "support/coreapp.h"
#include "support/recordingprompts.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace velkari {
namespace {

using namespace std::chrono_literals;

// The input files are made once for the whole suite, while each test has its own prompts, events
// and player. A test sends control messages and then pumps the event loop until the expected event
// text is recorded.
class Fixtures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new test::TempDir;
        // The chain stops at the first fixture that fails. The result is kept in ok rather than
        // asserted here, so that SetUp can fail each test with a reason.
        ok = test::makeToneMp3(path("stereo128.mp3"), 2.0, 1000, 128, 2) &&
             test::makeToneMp3(path("mono24.mp3"), 2.0, 1000, 24, 1, 22050) &&
             test::makeToneMp3(path("stereo320.mp3"), 2.0, 1000, 320, 2) &&
             test::makeToneMp3(path("long.mp3"), 3.0, 1000, 128, 2);
        const std::string full = test::readFile(path("stereo128.mp3"));
        test::writeFile(path("truncated.mp3"), full.substr(0, full.size() / 2 + 117));
        test::writeFile(path("notmpeg.mp3"), std::string(20000, 'x') + "Just some text.\n");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static std::string path(const std::string& name) { return dir->file(name); }

    void SetUp() override
    {
        ASSERT_TRUE(ok) << "sox or lame could not make the fixtures";
        test::coreApp();
    }

    // A player writing to a wav file of its own.
    void makePlayer(EngineOptions o = {})
    {
        // The number goes on counting across tests, so a second player in the same test writes a
        // new file and leaves the first one's recording alone.
        static int n = 0;
        wavPath = path("out" + std::to_string(++n) + ".wav");
        // A caller that names another output, such as "null", keeps it; nothing then points the
        // player at wavPath, so wav() is of use only with the default.
        if (o.audioOutput.empty())
            o.audioOutput = "wav:" + wavPath;
        player = std::make_unique<CPlayerEvents>(prompts, o);
        player->addListener(&events);
    }

    void send(const ControlMessage& m) { SendControl(player->ControlHandle(), m); }
    // Looks through everything recorded so far, so an event left from an earlier step satisfies it
    // at once. Clear events first, or wait for a count, when the same text is expected again.
    bool waitFor(const std::string& event, std::chrono::milliseconds t = 10s)
    {
        return test::pumpUntil([&] { return events.has(event); }, t);
    }
    test::WavData wav()
    {
        test::WavData w;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(test::readWav(wavPath, w)) << wavPath;
        return w;
    }
    // The messages in before go out ahead of the open, so settings such as the equalizer precede
    // the first sample. The player stays alive afterwards, and its events can still be examined.
    test::WavData playToWav(const std::string& file, std::vector<ControlMessage> before = {})
    {
        events.events.clear();
        makePlayer();
        for (const ControlMessage& m : before)
            send(m);
        send(ControlMessage::OpenInput(file));
        send(ControlMessage::Play());
        EXPECT_TRUE(waitFor("state 3"));
        return wav();
    }

    static test::TempDir* dir;
    static bool ok;
    test::RecordingPrompts prompts;
    test::RecordingEvents events;
    // Declared after prompts and events, so it is destroyed before them: it was given both and may
    // use them until it is gone.
    std::unique_ptr<CPlayerEvents> player;
    std::string wavPath;
};

test::TempDir* Fixtures::dir = nullptr;
bool Fixtures::ok = false;

using EngineFiles = Fixtures;

TEST_F(EngineFiles, PlaysEachKindOfFileToTheEndAtItsLengthAndTone)
{
    struct Case
    {
        const char* file;
        int rate;
        int channels;
        int kbps;
        int mode; // 1 joint stereo (lame's choice for two equal channels), 3 mono
    } cases[] = {
        {"stereo128.mp3", 44100, 2, 128, 1},
        {"mono24.mp3", 22050, 1, 24, 3},
        {"stereo320.mp3", 44100, 2, 320, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        events.events.clear();
        const test::WavData w = playToWav(path(c.file));
        EXPECT_EQ(w.rate, c.rate);
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_NEAR(w.seconds(), 2.0, 0.07); // lame's resampler adds a little
        // Nearly all the energy sits in the 1 kHz tone (amplitude 0.5: power 0.0625).
        for (int ch = 0; ch < c.channels; ++ch) {
            // 0.25 squared gives the 0.0625, so 0.04 leaves room for loss in the encoding. 3 kHz,
            // the third harmonic, has to stay below a hundredth of the tone; clipping would raise
            // it.
            EXPECT_GT(test::tonePower(w, ch, 1000), 0.04);
            EXPECT_LT(test::tonePower(w, ch, 3000), 0.0005);
        }
        EXPECT_EQ(events.events.front(), "name " + path(c.file));
        EXPECT_TRUE(events.has("duration 2"));
        EXPECT_TRUE(events.has("info " + std::to_string(c.kbps) + " " + std::to_string(c.mode)));
        EXPECT_EQ(events.only("state"), (std::vector<std::string>{"state 1", "state 3"}));
        EXPECT_EQ(events.only("elapsed"),
                  (std::vector<std::string>{"elapsed 0:0", "elapsed 0:1", "elapsed 0:2"}));
        EXPECT_EQ(events.count("failed"), 0u);
        EXPECT_TRUE(prompts.notices.empty());
        player.reset();
    }
}

// Frames reach the output in blocks of several: a track's last, part-filled block
// must still be played, and nothing twice. The reference is the same file decoded
// by the mpg123 command.
TEST_F(EngineFiles, EverySampleTheDecoderMakesReachesTheOutputOnce)
{
    for (const char* file : {"stereo128.mp3", "mono24.mp3", "truncated.mp3"}) {
        SCOPED_TRACE(file);
        const std::string reference = path(std::string("reference-") + file + ".wav");
        ASSERT_EQ(std::system(("mpg123 -q -w '" + reference + "' '" + path(file) + "'").c_str()),
                  0);
        test::WavData expected;
        ASSERT_TRUE(test::readWav(reference, expected));
        const test::WavData played = playToWav(path(file));
        EXPECT_EQ(played.samples.size(), expected.samples.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the two vectors.
        EXPECT_TRUE(played.samples == expected.samples) << "the samples differ";
        player.reset();
    }
}

TEST_F(EngineFiles, ACutOffFilePlaysWhatItHasAndEnds)
{
    const test::WavData w = playToWav(path("truncated.mp3"));
    // Half of a two second file is about one second; the bounds leave 0.3 s on either side.
    EXPECT_GT(w.seconds(), 0.7);
    EXPECT_LT(w.seconds(), 1.3);
    EXPECT_GT(test::tonePower(w, 0, 1000), 0.04);
    EXPECT_EQ(events.count("failed"), 0u);
}

TEST_F(EngineFiles, InputsThatCannotBeOpenedFailTheOpen)
{
    // The folder and the pipe both have an mp3 name, so it is the kind of file and not its ending
    // that has to be noticed.
    std::filesystem::create_directory(path("folder.mp3"));
    ASSERT_EQ(::mkfifo(path("pipe.mp3").c_str(), 0600), 0);
    struct Case
    {
        std::string name;
        DecoderError error;
    } cases[] = {
        {path("missing.mp3"), DecoderError::NoSuchFile},
        {path("notmpeg.mp3"), DecoderError::NotAudio},
        {path("folder.mp3"), DecoderError::NotAFile},
        // Nobody writes to the pipe: a blocking open would hold the engine for ever.
        {path("pipe.mp3"), DecoderError::NotAFile},
        {"/dev/zero", DecoderError::NotAFile},
        {"", DecoderError::NoName},
        {"ftp://example.com/a.mp3", DecoderError::UnsupportedInput},
    };
    makePlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.events.clear();
        send(ControlMessage::OpenInput(c.name));
        // Play follows a failed open, so it finds no input and fails too. Its failure is the event
        // to wait for, since by then the open has been dealt with, and the exact comparison shows
        // that the open posted no name or duration.
        send(ControlMessage::Play());
        // The first number is the command that failed, 7 for an open and 3 for a play; the second
        // is the error.
        const std::string failedOpen = "failed 7 " + std::to_string(int(c.error));
        const std::string failedPlay = "failed 3 " + std::to_string(int(DecoderError::NoInput));
        ASSERT_TRUE(waitFor(failedPlay));
        EXPECT_EQ(events.events, (std::vector<std::string>{failedOpen, failedPlay}));
    }
}

TEST_F(EngineFiles, ControlsWithNothingToActOnFail)
{
    makePlayer();
    // No input is open yet, which gives -6. After the open, a seek to 1/0 has no defined position
    // and 3/2 lies past the end, so both give -8. The filter whose function returns -1 is turned
    // down with -15.
    send(ControlMessage::Seek(0, 1));
    send(ControlMessage::OpenInput(path("stereo128.mp3")));
    send(ControlMessage::Seek(1, 0));
    send(ControlMessage::Seek(3, 2));
    send(ControlMessage::AddOutputFilter("broken", [](OutputFilterDescriptor*) { return -1; }));
    // Sent last: its answer shows that the messages before it have been handled.
    send(ControlMessage::RequestEqualizer());
    ASSERT_TRUE(waitFor("eq off"));
    EXPECT_EQ(events.only("failed"), (std::vector<std::string>{"failed 6 -6", "failed 6 -8",
                                                               "failed 6 -8", "failed 23 -15"}));
}

// Transport on a 3 s file through the timed null output.
TEST_F(EngineFiles, PauseStopAndSeekPostTheirStates)
{
    EngineOptions o;
    o.audioOutput = "null";
    makePlayer(o);
    send(ControlMessage::OpenInput(path("long.mp3")));
    ASSERT_TRUE(waitFor("elapsed 0:0"));
    EXPECT_EQ(events.events, (std::vector<std::string>{"name " + path("long.mp3"), "duration 3",
                                                       "info 128 1", "elapsed 0:0"}));
    events.events.clear();

    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 1"));
    send(ControlMessage::Pause());
    ASSERT_TRUE(waitFor("state 2"));
    send(ControlMessage::Pause()); // a second Pause resumes
    // waitFor("state 1") would return at once on the first Play's event, so the third state is
    // counted instead.
    ASSERT_TRUE(test::pumpUntil([&] { return events.count("state") == 3; }));
    send(ControlMessage::Stop());
    // Stopping rewinds: the position goes back to 0:00 right after the state.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return events.has("state 0") && events.events.back() == "elapsed 0:0"; }));

    send(ControlMessage::Seek(1, 2)); // half of 3 s
    ASSERT_TRUE(waitFor("elapsed 0:1"));
    const auto started = std::chrono::steady_clock::now();
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 3"));
    // The silent output keeps time like a device: 1.5 s of sound take no less.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1400ms);
    EXPECT_EQ(events.only("state"), (std::vector<std::string>{"state 1", "state 2", "state 1",
                                                              "state 0", "state 1", "state 3"}));
    EXPECT_EQ(events.only("elapsed").back(), "elapsed 0:2");
    EXPECT_FALSE(events.has("elapsed 0:3")); // 3 s are 0:00 to 0:02.99

    // Back to the start after the end, as playback control does, and again.
    events.events.clear();
    send(ControlMessage::Seek(0, 1));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 1"));
    // Closing while it plays stops it and leaves no input, so the next Play fails with the same -6
    // as a seek before an open.
    send(ControlMessage::CloseInput());
    ASSERT_TRUE(waitFor("state 0"));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("failed 3 -6"));
    EXPECT_EQ(events.events.front(), "elapsed 0:0");
}

TEST_F(EngineFiles, SeekingHalfwayPlaysTheSecondHalf)
{
    const test::WavData w = playToWav(path("stereo128.mp3"), {});
    events.events.clear();
    makePlayer();
    send(ControlMessage::OpenInput(path("stereo128.mp3")));
    send(ControlMessage::Seek(1, 2));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 3"));
    // makePlayer moved wavPath on, so this reads the second recording. The tolerance is a little
    // over one MP3 frame: 1152 / 44100 is 0.026 s.
    EXPECT_NEAR(wav().seconds(), w.seconds() / 2, 0.03);
}

// SeekTo goes to the millisecond: from 1000 ms a file plays the frames from 44100 on,
// sample for sample the same as played from the start.
TEST_F(EngineFiles, SeekToGoesToTheMillisecondAsked)
{
    const test::WavData whole = playToWav(path("stereo128.mp3"));
    events.events.clear();
    makePlayer();
    send(ControlMessage::OpenInput(path("stereo128.mp3")));
    send(ControlMessage::SeekTo(1000));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 3"));
    const test::WavData half = wav();
    // 1000 ms are 44100 frames of two samples, 88200 in all. With a shorter recording the size_t
    // subtraction would wrap and begin() + 88200 would lie past the end.
    ASSERT_GT(whole.samples.size(), size_t(2 * 44100));
    EXPECT_EQ(half.samples.size(), whole.samples.size() - size_t(2 * 44100));
    EXPECT_TRUE(
        std::equal(half.samples.begin(), half.samples.end(), whole.samples.begin() + 2 * 44100));
}

TEST_F(EngineFiles, TheEqualizerLowersOnlyTheBandsItCuts)
{
    auto playWith = [&](int band) {
        std::vector<ControlMessage> before;
        if (band >= 0) {
            EqualizerTable t{};
            t[size_t(band)] = -100;
            // The table holds the 32 bands twice, so a band is cut in both halves.
            t[size_t(band) + 32] = -100;
            before.push_back(ControlMessage::SetEqualizer(t.data()));
        }
        return test::tonePower(playToWav(path("stereo128.mp3"), before), 0, 1000);
    };
    const double flat = playWith(-1);
    const double cutTone = playWith(1);   // 689-1378 Hz at 44.1 kHz holds the tone
    const double cutOther = playWith(20); // far above it
    EXPECT_LT(cutTone, flat * 0.2);       // -12 dB is a power factor of 0.063
    EXPECT_NEAR(cutOther / flat, 1.0, 0.1);
}

TEST_F(EngineFiles, TheEqualizerStateIsTheTableLastSet)
{
    makePlayer();
    EqualizerTable t{};
    // Gives distinct values of both signs that fit int8_t: entry 0 is -96, entry 32 is 0 and entry
    // 63 is 93.
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = int8_t(int(i) * 3 - 96);
    send(ControlMessage::RequestEqualizer());
    send(ControlMessage::SetEqualizer(t.data()));
    send(ControlMessage::RequestEqualizer());
    send(ControlMessage::SetEqualizer(nullptr));
    send(ControlMessage::RequestEqualizer());
    ASSERT_TRUE(test::pumpUntil([&] { return events.count("eq") == 3; }));
    std::string set = "eq";
    for (int8_t v : t)
        set += " " + std::to_string(v);
    EXPECT_EQ(events.only("eq"), (std::vector<std::string>{"eq off", set, "eq off"}));
}

// Counts what passes, and checks the block reaches the next stage untouched.
struct CountingFilter
{
    // Static because the descriptor's callbacks are lambdas without captures and have no other
    // place to count. The totals are compared exactly, so they have to start at zero.
    static inline int64_t bytesA = 0, bytesB = 0;
    static inline std::vector<char> order;
    static inline int created = 0, destroyed = 0;

    // Each Tag makes a separate function with callbacks of its own, so two filters can be told
    // apart although they share a name.
    template <char Tag> static int fill(OutputFilterDescriptor* d)
    {
        d->name = [] { return "counting-filter"; };
        // The instance carries the Tag, which lets write() notice when it is handed another
        // filter's instance and return an error without counting.
        d->create = [](void** instance, unsigned, OutputFilterContext*) {
            *instance = new int(Tag);
            ++created;
            return 0;
        };
        d->destroy = [](void* instance) {
            delete static_cast<int*>(instance);
            ++destroyed;
            return 0;
        };
        d->write = [](OutputFilterContext* ctx, int16_t* samples, int bytes, int rate, int channels,
                      int reserved) {
            if (*static_cast<int*>(ctx->instance) != Tag)
                return -1;
            (Tag == 'A' ? bytesA : bytesB) += bytes;
            if (order.size() < 4)
                order.push_back(Tag);
            // The next stage gets its own context, not this one, because it finds its instance
            // there.
            return ctx->next->write(ctx->next, samples, bytes, rate, channels, reserved);
        };
        return 0;
    }
};

TEST_F(EngineFiles, OutputFiltersSeeEveryBlockFrontFirstAndPassItOn)
{
    makePlayer();
    send(ControlMessage::AddOutputFilter("function@a", &CountingFilter::fill<'A'>));
    send(ControlMessage::AddOutputFilter("function@b", &CountingFilter::fill<'B'>));
    send(ControlMessage::OpenInput(path("stereo128.mp3")));
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 3"));
    const test::WavData w = wav();
    EXPECT_EQ(CountingFilter::bytesA, int64_t(w.samples.size() * 2));
    EXPECT_EQ(CountingFilter::bytesB, CountingFilter::bytesA);
    // B was added last and yet runs first: a new filter goes to the front of the chain.
    EXPECT_EQ(CountingFilter::order, (std::vector<char>{'B', 'A', 'B', 'A'}));
    EXPECT_GT(test::tonePower(w, 0, 1000), 0.04);
    EXPECT_EQ(CountingFilter::created, 2);
    // The count of destroyed instances is read once the player is gone, when none may be left.
    player.reset();
    EXPECT_EQ(CountingFilter::destroyed, 2);
}

// A gain set after the open plays the file that much softer, and the output filters
// (the level meter among them) see the samples as they are heard.
TEST_F(EngineFiles, TheInputsGainIsWhatTheOutputAndItsFiltersGet)
{
    const test::WavData flat = playToWav(path("stereo128.mp3"));
    events.events.clear();
    makePlayer();
    send(ControlMessage::OpenInput(path("stereo128.mp3")));
    send(ControlMessage::SetGain(-20.0 * std::log10(2.0), false)); // half the amplitude
    send(ControlMessage::Play());
    ASSERT_TRUE(waitFor("state 3"));
    const test::WavData soft = wav();
    ASSERT_EQ(soft.samples.size(), flat.samples.size());
    // Power goes with the square of the amplitude: -6.02 dB halves the samples and leaves 0.5 *
    // 0.5 = 0.25 of the power.
    EXPECT_NEAR(test::tonePower(soft, 0, 1000) / test::tonePower(flat, 0, 1000), 0.25, 0.01);
    // The odd step lands on left and right samples in turn; 1.0 allows for rounding.
    for (size_t i = 0; i < flat.samples.size(); i += 997)
        EXPECT_NEAR(soft.samples[i], flat.samples[i] / 2.0, 1.0) << i;
}

TEST_F(EngineFiles, WithoutASoundDeviceItPlaysSilentlyAndSaysSoOnce)
{
    EngineOptions o;
    o.audioOutput = "no-such-module";
    o.nullAsFastAsPossible = true;
    makePlayer(o);
    // The same player plays twice, so a notice given for each track would show up twice.
    for (int round = 0; round < 2; ++round) {
        events.events.clear();
        send(ControlMessage::OpenInput(path("stereo128.mp3")));
        send(ControlMessage::Play());
        ASSERT_TRUE(waitFor("state 3"));
        EXPECT_TRUE(events.has("elapsed 0:1"));
    }
    // The condition is never met, so this pumps for the full 50 ms and gives a late second notice
    // time to arrive.
    test::pumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(prompts.notices,
              std::vector<std::string>{"No sound device could be opened. Velkari plays on "
                                       "without sound."});
}

} // namespace
} // namespace velkari
