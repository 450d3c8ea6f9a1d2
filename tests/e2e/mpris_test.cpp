// The real player on a private session bus, driven by playerctl as a desktop's
// media keys drive it: the files of its command line, status, metadata,
// play-pause, next, the volume on the real sound server, and a second start
// that hands its file to the running player.

#include "desktop.h"
#include "platform/mprisservice.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QStandardPaths>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace velkari {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Starts the player without a screen on a session bus of its own and checks what a desktop sees
// and can do over D-Bus. Commands go through playerctl, and most state is read back through it by
// polling; properties it does not print are fetched with Qt's D-Bus classes, and change signals
// are gathered by Announcements. The bus address made in SetUp() ties these together: the player,
// playerctl and the test's own connection all use it. The bus must be listening and the account
// written before a player starts.
const QString kPlayer = QStringLiteral(VELKARI_BINARY_DIR "/src/velkari");

// A generated file and the tags written into it. The tests tell tracks apart by these texts, since
// the sound is the same in each.
struct Tone
{
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    int seconds;
};
// The first test compares the announced length with 40 s, so a change of seconds needs a change
// there too.
constexpr Tone kTones[] = {
    {"first.mp3", "First Tone", "Tone Artist", "Tone Album", 40},
    {"second.mp3", "Second Tone", "Other Artist", "Tone Album", 40},
    {"third.mp3", "Third Tone", "Tone Artist", "Late Album", 40},
};

class DesktopControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::coreApp();
        for (const char* tool : {"playerctl", "dbus-daemon", "sox", "lame"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/setup installs it)";
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));

        // A bus of our own: no other test's player holds the name on it.
        const std::string socket = m_dir.file("bus");
        m_busAddress = QString::fromStdString("unix:path=" + socket);
        m_bus = startSessionBus(socket, m_dir.file("bus.log"));
        ASSERT_TRUE(m_bus) << readFile(m_dir.file("bus.log"));

        // A confirmed account that stays out of the service: no dialog comes up.
        ASSERT_TRUE(m_home->writeLocalAccount("listener"));

        for (const Tone& t : kTones)
            ASSERT_NO_FATAL_FAILURE(makeTone(t));
    }

    void makeTone(const Tone& t)
    {
        const std::string wav = m_dir.file("tone.wav");
        ASSERT_EQ(runCommand("sox",
                             {"-n", "-r", "22050", "-c", "1", QString::fromStdString(wav), "synth",
                              QString::number(t.seconds), "sine", "440"},
                             30s)
                      .exitCode,
                  0);
        const CommandResult lame =
            runCommand("lame",
                       {"--quiet", "-b", "32", "--add-id3v2", "--tt", t.title, "--ta", t.artist,
                        "--tl", t.album, QString::fromStdString(wav), path(t)},
                       30s);
        ASSERT_EQ(lame.exitCode, 0) << lame.output;
    }

    void TearDown() override
    {
        // m_second exists in one test only, and both are null if SetUp() failed, hence the check.
        if (HasFailure())
            for (Child* c : {m_player.get(), m_second.get()})
                if (c)
                    std::fprintf(stderr, "---- player output\n%s\n", c->log().c_str());
    }

    // An absolute path, so it holds whatever directory the player runs in.
    QString path(const Tone& t) const { return QString::fromStdString(m_dir.file(t.file)); }

    QProcessEnvironment environment() const { return environment(*m_home); }
    QProcessEnvironment environment(const PrivateHome& home) const
    {
        QProcessEnvironment env = home.playerEnvironment(QString());
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        return env;
    }

    std::unique_ptr<Child> startPlayer(const QStringList& files, const std::string& log,
                                       const PrivateHome* home = nullptr)
    {
        if (home == nullptr)
            home = m_home.get();
        QStringList args = {"--server",       QStringLiteral("127.0.0.1:%1").arg(freeUdpPort()),
                            "--local-port",   QString::number(freeUdpPort()),
                            "--audio-output", m_audio};
        args += files;
        auto child =
            std::make_unique<Child>(kPlayer, args, environment(*home), m_dir.file(log), home->home);
        EXPECT_TRUE(child->started());
        return child;
    }

    // playerctl's answer, without the line end; empty when it failed.
    std::string playerctl(const QStringList& args)
    {
        const CommandResult r =
            runCommand("playerctl", QStringList{"--player=velkari"} + args, 10s, environment());
        std::string out = r.output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        // A failure and an answer without text look alike here, so a caller that must know whether
        // a command worked has to read back a value that has text, such as the status.
        return r.exitCode == 0 ? out : std::string();
    }

    // Runs playerctl anew for each look until the answer matches exactly. The player acts on a
    // command in its own time, so one look right after it could still see the old state.
    bool answers(const QStringList& args, const std::string& expected, std::chrono::milliseconds t)
    {
        return waitUntil([&] { return playerctl(args) == expected; }, t, 100ms);
    }

    // A property playerctl does not print.
    QVariant property(const char* name) { return get("org.mpris.MediaPlayer2.Player", name); }
    QVariant rootProperty(const char* name) { return get("org.mpris.MediaPlayer2", name); }
    QVariant get(const char* interface, const char* name,
                 const QString& player = QStringLiteral("org.mpris.MediaPlayer2.velkari"))
    {
        // A connection by name is kept and shared: each test's bus has its own.
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, m_busAddress);
        QDBusInterface props(player, QStringLiteral("/org/mpris/MediaPlayer2"),
                             QStringLiteral("org.freedesktop.DBus.Properties"), bus);
        QDBusReply<QVariant> reply = props.call(
            QStringLiteral("Get"), QString::fromLatin1(interface), QString::fromLatin1(name));
        return reply.isValid() ? reply.value() : QVariant();
    }

    test::TempDir m_dir;
    std::unique_ptr<PrivateHome> m_home;
    QString m_busAddress;
    QString m_audio = QStringLiteral("null");
    std::unique_ptr<Child> m_bus;
    std::unique_ptr<Child> m_player;
    std::unique_ptr<Child> m_second;
};

// What the player announces on its own: PropertiesChanged of the player interface.
class Announcements final : public QObject
{
    Q_OBJECT
public:
    std::vector<std::pair<QString, QVariant>> seen;
    int signalCount = 0;

    // Signals from the bus reach changed() through the event loop, and the test runs none of its
    // own; processing events here is what lets them in. The search covers the whole history since
    // seen was last cleared.
    bool has(const QString& name, const std::function<bool(const QVariant&)>& test)
    {
        QCoreApplication::processEvents();
        for (const auto& [n, v] : seen)
            if (n == name && test(v))
                return true;
        return false;
    }

public slots:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&)
    {
        if (interface != QLatin1String("org.mpris.MediaPlayer2.Player"))
            return;
        ++signalCount;
        for (auto it = values.begin(); it != values.end(); ++it)
            seen.emplace_back(it.key(), it.value());
    }
};

// From now on, what the player announces on the bus reaches `announced`.
bool listenTo(Announcements& announced, const QString& busAddress)
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, busAddress);
    return bus.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                       QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), &announced,
                       SLOT(changed(QString, QVariantMap, QStringList)));
}

QVariantMap metadataMap(const QVariant& metadata)
{
    QVariantMap map;
    if (metadata.canConvert<QDBusArgument>())
        metadata.value<QDBusArgument>() >> map;
    else
        map = metadata.toMap();
    return map;
}

QString titleOf(const QVariant& metadata)
{
    return metadataMap(metadata).value(QStringLiteral("xesam:title")).toString();
}

// The length stands last so that the final bar splits it off, and the texts before it can be
// compared as one string.
const QStringList kMetadata = {"metadata", "--format",
                               "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"};

TEST_F(DesktopControls, StatusMetadataPlayPauseAndNextFromTheDesktop)
{
    m_player = startPlayer({path(kTones[0]), path(kTones[1])}, "player.log");
    ASSERT_TRUE(answers({"status"}, "Playing", 20s)) << "status: " << playerctl({"status"}) << "\n"
                                                     << m_player->log();
    // The tag's texts, and the length the decoder found (40 s, give or take a frame).
    const std::string meta = playerctl(kMetadata);
    EXPECT_EQ(meta.substr(0, meta.rfind('|')), "First Tone|Tone Artist|Tone Album");
    const long long lengthUs = std::atoll(meta.substr(meta.rfind('|') + 1).c_str());
    EXPECT_NEAR(lengthUs / 1e6, 40.0, 1.0) << meta;
    const std::string track = playerctl({"metadata", "mpris:trackid"});
    EXPECT_NE(track.find("/org/velkari/Player/Track/"), std::string::npos) << track;
    EXPECT_EQ(property("CanGoNext"), QVariant(true)) << "two files make a playlist";
    // The desktop finds the installed entry by this name.
    EXPECT_EQ(rootProperty("DesktopEntry"), QVariant(QStringLiteral("org.velkari.Player")));
    EXPECT_TRUE(rootProperty("SupportedUriSchemes").toStringList().contains(QStringLiteral("tcp")));

    // From here on every change must also be announced, not only readable.
    Announcements announced;
    ASSERT_TRUE(listenTo(announced, m_busAddress));

    ASSERT_EQ(playerctl({"play-pause"}), "");
    EXPECT_TRUE(answers({"status"}, "Paused", 5s)) << playerctl({"status"});
    playerctl({"play-pause"});
    EXPECT_TRUE(answers({"status"}, "Playing", 5s)) << playerctl({"status"});

    playerctl({"next"});
    EXPECT_TRUE(answers({"metadata", "title"}, "Second Tone", 10s))
        << playerctl({"metadata", "title"});
    EXPECT_TRUE(answers({"status"}, "Playing", 5s));
    playerctl({"previous"});
    EXPECT_TRUE(answers({"metadata", "title"}, "First Tone", 10s));

    playerctl({"stop"});
    EXPECT_TRUE(answers({"status"}, "Stopped", 5s)) << playerctl({"status"});

    const auto status = [](const char* s) {
        return [s](const QVariant& v) { return v.toString() == QLatin1String(s); };
    };
    const auto title = [](const char* t) {
        return [t](const QVariant& v) { return titleOf(v) == QLatin1String(t); };
    };
    // A change is announced once it has settled, a moment after it can be read.
    EXPECT_TRUE(waitUntil([&] { return announced.has("PlaybackStatus", status("Paused")); }, 2s));
    EXPECT_TRUE(waitUntil([&] { return announced.has("PlaybackStatus", status("Stopped")); }, 2s));
    EXPECT_TRUE(announced.has("Metadata", title("Second Tone")));
    EXPECT_TRUE(announced.has("Metadata", title("First Tone")));
    EXPECT_FALSE(announced.seen.empty() || announced.has("Position", [](const QVariant&) {
        return true;
    })) << "the position is read, not announced";

    // Two commands in a row: what each changed is told, not only what the last left.
    announced.seen.clear();
    playerctl({"next"});
    playerctl({"previous"});
    EXPECT_TRUE(waitUntil(
        [&] {
            return announced.has("Metadata", title("Second Tone")) &&
                   announced.has("Metadata", title("First Tone"));
        },
        3s))
        << "announced: " << announced.seen.size() << " changes";
    m_player->stop();
}

// A local file seeks from the desktop: to a point (SetPosition) and by an offset
// (Seek), each answered with Seeked; a point past the end is ignored.
TEST_F(DesktopControls, ALocalFileSeeksToAPointAndByAnOffset)
{
    m_player = startPlayer({path(kTones[0])}, "player.log");
    ASSERT_TRUE(answers({"status"}, "Playing", 20s)) << playerctl({"status"});
    EXPECT_TRUE(waitUntil([&] { return property("CanSeek").toBool(); }, 5s));
    const auto positionNear = [&](double seconds) {
        return waitUntil(
            [&] {
                const double at = std::atof(playerctl({"position"}).c_str());
                return at >= seconds - 0.5 && at < seconds + 2.5;
            },
            5s);
    };
    ASSERT_TRUE(positionNear(0.0)) << playerctl({"position"});
    playerctl({"position", "20"});
    EXPECT_TRUE(positionNear(20.0)) << playerctl({"position"});
    playerctl({"position", "8-"});
    EXPECT_TRUE(positionNear(12.0)) << playerctl({"position"});
    playerctl({"position", "300"});
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(std::atof(playerctl({"position"}).c_str()), 20.0) << "past the end is ignored";
    m_player->stop();
}

TEST_F(DesktopControls, ASecondStartHandsItsFileToTheRunningPlayer)
{
    m_player = startPlayer({path(kTones[0])}, "player.log");
    ASSERT_TRUE(answers({"metadata", "title"}, "First Tone", 20s)) << m_player->log();
    // The baseline for one file: with two files the first test expects true for the same property.
    EXPECT_EQ(property("CanGoNext"), QVariant(false))
        << "one file plays without a playlist: " << property("CanGoNext").toString().toStdString();

    // A relative name is the second start's own: it runs in the files' folder.
    m_second = std::make_unique<Child>(kPlayer, QStringList{kTones[2].file}, environment(),
                                       m_dir.file("second.log"), m_dir.path());
    // The second process must end by itself with code 0. Running out of time gives an empty
    // optional, which is not equal to 0 either.
    EXPECT_EQ(m_second->waitExit(15s), std::optional<int>(0)) << m_second->log();
    // The second process is gone by now, so this answer comes from the first player, which has
    // taken over the file.
    EXPECT_TRUE(answers({"metadata", "title"}, "Third Tone", 10s))
        << playerctl({"metadata", "title"});
    EXPECT_TRUE(answers({"status"}, "Playing", 5s));

    // Quit takes the Exit road: the player ends by itself.
    const CommandResult quit =
        runCommand("dbus-send",
                   {"--session", "--dest=org.mpris.MediaPlayer2.velkari", "--type=method_call",
                    "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"},
                   10s, environment());
    // Without --print-reply dbus-send does not wait for an answer, so a zero here shows only that
    // the message was sent. That the player obeyed is shown by its exit below.
    EXPECT_EQ(quit.exitCode, 0) << quit.output;
    EXPECT_EQ(m_player->waitExit(15s), std::optional<int>(0));
}

// A track change is one change for the desktop: one signal with the new track's
// metadata (its length included), and no Stopped and Playing in between; at the
// end of a track as much as on Next.
TEST_F(DesktopControls, EachTrackChangeIsAnnouncedOnceAsOneSignal)
{
    const Tone shortTone{"short.mp3", "Short Tone", "Tone Artist", "Tone Album", 3};
    ASSERT_NO_FATAL_FAILURE(makeTone(shortTone));
    m_player = startPlayer({path(shortTone), path(kTones[1])}, "player.log");
    ASSERT_TRUE(answers({"metadata", "title"}, "Short Tone", 20s)) << m_player->log();

    Announcements announced;
    ASSERT_TRUE(listenTo(announced, m_busAddress));
    const auto hasLength = [](const QVariant& v) {
        return metadataMap(v).contains(QStringLiteral("mpris:length"));
    };
    // Whatever a change sends has gone out well within this.
    const auto settle = [] {
        waitUntil([] { return false; }, 1500ms);
        QCoreApplication::processEvents();
    };
    for (const char* change : {"the end of a track", "Next"}) {
        SCOPED_TRACE(change);
        settle(); // the start's own announcement is not the change's
        announced.seen.clear();
        announced.signalCount = 0;
        const char* next = std::string(change) == "Next" ? "Short Tone" : "Second Tone";
        if (std::string(change) == "Next")
            playerctl({"next"});
        ASSERT_TRUE(answers({"metadata", "title"}, next, 10s));
        settle();
        int metadata = 0;
        for (const auto& [name, value] : announced.seen) {
            EXPECT_NE(name.toStdString(), "PlaybackStatus") << value.toString().toStdString();
            if (name == QStringLiteral("Metadata")) {
                ++metadata;
                EXPECT_EQ(titleOf(value), QLatin1String(next));
                EXPECT_TRUE(hasLength(value)) << "the length came in a signal of its own";
            }
        }
        EXPECT_EQ(metadata, 1);
        EXPECT_EQ(announced.signalCount, 1);
    }
    m_player->stop();
}

// The files of the command line make an unnamed playlist with changes. A quit from
// outside, the desktop's Quit as much as a signal, ends the player without a
// question, and the next start brings the playlist back.
TEST_F(DesktopControls, AQuitFromTheDesktopOrASignalAsksNothingAndKeepsThePlaylist)
{
    const std::function<void(Child&)> quits[] = {
        [&](Child&) {
            runCommand("dbus-send",
                       {"--session", "--dest=org.mpris.MediaPlayer2.velkari", "--type=method_call",
                        "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"},
                       10s, environment());
        },
        [](Child& player) { ::kill(static_cast<pid_t>(player.pid()), SIGTERM); },
    };
    int round = 0;
    for (const auto& quit : quits) {
        SCOPED_TRACE(round == 0 ? "the desktop's Quit" : "SIGTERM");
        m_home = std::make_unique<PrivateHome>(m_dir.file("home" + std::to_string(round++)));
        ASSERT_TRUE(m_home->writeLocalAccount("listener"));
        m_player = startPlayer({path(kTones[0]), path(kTones[1])}, "player.log");
        ASSERT_TRUE(answers({"status"}, "Playing", 20s)) << m_player->log();
        ASSERT_EQ(property("CanGoNext"), QVariant(true));
        quit(*m_player);
        ASSERT_EQ(m_player->waitExit(15s), std::optional<int>(0))
            << "it waits for an answer nobody gives";

        m_player = startPlayer({}, "again.log");
        EXPECT_TRUE(answers({"metadata", "title"}, "First Tone", 20s))
            << "the playlist was not kept: " << m_player->log();
        EXPECT_EQ(property("CanGoNext"), QVariant(true));
        m_player->stop();
    }
}

// Players of two data folders on one bus: the media-player name is the first one's,
// and a second start for the other folder hands its file to that folder's player.
TEST_F(DesktopControls, ASecondStartReachesThePlayerOfItsOwnDataFolder)
{
    m_player = startPlayer({path(kTones[0])}, "first.log");
    ASSERT_TRUE(answers({"metadata", "title"}, "First Tone", 20s)) << m_player->log();

    PrivateHome other(m_dir.file("other"));
    ASSERT_TRUE(other.writeLocalAccount("neighbour"));
    std::unique_ptr<Child> beside = startPlayer({path(kTones[1])}, "beside.log", &other);
    const QString besideName = QString::fromStdString(HandOverBusName(other.dataDir()));
    const auto besideTitle = [&] {
        return titleOf(get("org.mpris.MediaPlayer2.Player", "Metadata", besideName));
    };
    ASSERT_TRUE(waitUntil([&] { return besideTitle() == QLatin1String("Second Tone"); }, 20s))
        << beside->log();

    m_second = std::make_unique<Child>(kPlayer, QStringList{path(kTones[2])}, environment(other),
                                       m_dir.file("second.log"), other.home);
    EXPECT_EQ(m_second->waitExit(15s), std::optional<int>(0)) << m_second->log();
    EXPECT_TRUE(waitUntil([&] { return besideTitle() == QLatin1String("Third Tone"); }, 10s))
        << "the other folder's player plays " << besideTitle().toStdString();
    EXPECT_EQ(playerctl({"metadata", "title"}), "First Tone") << "the first player took it";
    beside->stop();
    m_player->stop();
}

// Checks the volume both ways: the sink's level at the start shows in the player, a level set
// through the player reaches the sink, and a change at the sink during play shows in the player
// again.
TEST_F(DesktopControls, TheVolumeIsTheMixers)
{
    if (!std::getenv("VELKARI_TEST_PULSE"))
        GTEST_SKIP() << "needs the test sound server (scripts/test-services)";
    const auto sinkVolume = [&]() -> int {
        const std::string out =
            runCommand("pactl", {"get-sink-volume", "@DEFAULT_SINK@"}, 5s).output;
        const auto percent = out.find('%');
        // Reads the first percentage, that of the first channel: in "front-left: 52428 /  80% /
        // -5.81 dB" the text between the last space before the percent sign and the sign is "80".
        // Without a percent sign the result is -1.
        if (percent == std::string::npos)
            return -1;
        auto start = out.rfind(' ', percent);
        return std::atoi(out.substr(start + 1, percent - start - 1).c_str());
    };
    // Kept so that the sink can be set back at the end; a negative value means it could not be
    // read, and the test stops before changing anything.
    const int before = sinkVolume();
    ASSERT_GE(before, 0);
    // Set before the player starts, so the first value it shows must have been read from the sink.
    runCommand("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "80%"}, 5s);

    m_player = startPlayer({path(kTones[0])}, "player.log");
    ASSERT_TRUE(answers({"status"}, "Playing", 20s)) << m_player->log();
    // When playerctl fails its answer is empty and atof() makes 0 of it, which lies outside the
    // tolerance, so the polling simply goes on.
    EXPECT_TRUE(waitUntil(
        [&] { return std::fabs(std::atof(playerctl({"volume"}).c_str()) - 0.8) < 0.05; }, 5s))
        << "the mixer's 80% shows as " << playerctl({"volume"});

    playerctl({"volume", "0.4"});
    // Accepts 36 to 44 percent, which leaves room for rounding. The -1 of a failed reading is 41
    // away and cannot pass.
    EXPECT_TRUE(waitUntil([&] { return std::abs(sinkVolume() - 40) <= 4; }, 5s))
        << "the sink is at " << sinkVolume() << "%";
    EXPECT_NEAR(std::atof(playerctl({"volume"}).c_str()), 0.4, 0.05);

    // A change made elsewhere reaches the desktop too.
    runCommand("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "60%"}, 5s);
    EXPECT_TRUE(waitUntil(
        [&] { return std::fabs(std::atof(playerctl({"volume"}).c_str()) - 0.6) < 0.05; }, 5s))
        << playerctl({"volume"});
    m_player->stop();
    // The sink belongs to the sound server and outlives this test, so its former level is put
    // back, for instance 65 as "65%".
    runCommand("pactl",
               {"set-sink-volume", "@DEFAULT_SINK@", std::to_string(before).append("%").c_str()},
               5s);
}

} // namespace
} // namespace velkari

#include "mpris_test.moc"
