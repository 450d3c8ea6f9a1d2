// The whole program against the reference service: a first start with the
// registration form typed in on the real window, two service tracks through the
// sound server, the cover, Control+Q, and a second start that logs straight in.

#include "desktop.h"
#include "settings/mystationfile.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "stations/mystation.h"
#include "stations/playhistory.h"
#include "stations/station.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace velkari {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

const QString kBinaryDir = QStringLiteral(VELKARI_BINARY_DIR);

// The station the player is given at first start (its folder sorts first) holds
// two tracks by different artists, so the selection alternates between them: a
// short one and one that lasts past the 30 seconds after which the player
// reports a track as heard. Each has a tone of its own to find in the recording.
struct LibraryTrack
{
    const char* station;
    const char* album;
    const char* file;
    const char* title;
    const char* artist;
    int seconds;
    double hz;
};
constexpr LibraryTrack kTracks[] = {
    {"a-first", "Short Album", "01 Short.mp3", "Short One", "Artist Short", 3, 523.25},
    {"a-first", "Long Album", "01 Long.mp3", "Long One", "Artist Long", 32, 783.99},
    {"b-second", "Other Album", "01 Other.mp3", "Other One", "Artist Other", 3, 659.25},
};
constexpr int kRecordRate = 22050;
// The tones are made at half of full scale; the sink's volume may lower them.
constexpr double kToneAmplitude = 0.02;

// Rows of the service's store, read while the service runs.
class StoreReader
{
public:
    explicit StoreReader(const std::string& path) : m_path(path) {}

    // Nothing while the store is not there yet.
    std::optional<long long> number(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        std::optional<long long> result;
        if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                result = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return result;
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) const
    {
        std::vector<std::vector<std::string>> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    std::vector<std::string> row;
                    for (int i = 0; i < sqlite3_column_count(st); ++i) {
                        const auto* text = sqlite3_column_text(st, i);
                        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
                    }
                    out.push_back(std::move(row));
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    long long count(const std::string& sql) const { return number(sql).value_or(0); }

private:
    std::string m_path;
};

class ServiceRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "needs the test display (scripts/test-services)";
        if (!std::getenv("VELKARI_TEST_PULSE"))
            GTEST_SKIP() << "needs the test sound server (scripts/test-services)";
        m_display = QString::fromLatin1(display);
        qputenv("DISPLAY", display);
        test::coreApp();
        for (const char* tool : {"xdotool", "import", "parec", "sox", "lame", "playerctl"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/setup installs it)";
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        m_shots = VELKARI_BINARY_DIR "/e2e";
        fs::create_directories(m_shots);
        // The password goes to the shared test keyring under the user's name.
        m_user = "listener" + std::to_string(::getpid());
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        // What was on the screen when it went wrong: a message box, say.
        screenshot("e2e-failure.png");
        std::fprintf(stderr, "---- service log\n%s\n", m_server ? m_server->log().c_str() : "");
        for (const auto& [name, child] :
             {std::pair{"first", m_player.get()}, std::pair{"second", m_secondPlayer.get()}})
            if (child) {
                const std::optional<int> exit = child->waitExit(0ms);
                std::fprintf(stderr, "---- player stderr (%s start, %s)\n%s\n", name,
                             exit ? ("exit status " + std::to_string(*exit)).c_str() : "running",
                             child->log().c_str());
            }
        for (const std::string& shot : m_saved)
            std::fprintf(stderr, "---- screenshot: %s\n", shot.c_str());
    }

    // Tracks made the way scripts/make-demo-library makes them: sox, then lame with
    // ID3 tags; album covers from velkari-demoart.
    void makeLibrary()
    {
        const std::string lib = m_dir.file("library");
        std::string jobs;
        for (const LibraryTrack& t : kTracks) {
            const std::string album = lib + "/" + t.station + "/" + t.album;
            fs::create_directories(album);
            ASSERT_EQ(
                makeToneTrack({album + "/" + t.file, t.title, t.artist, t.album, t.seconds, t.hz},
                              m_dir.file("tone.wav")),
                "");
            jobs +=
                std::string("cover\t") + album + "/cover.jpg\t" + t.album + "\t" + t.artist + "\n";
        }
        for (const auto& [folder, code, name] :
             {std::tuple{"a-first", "frst", "First Test Station"},
              std::tuple{"b-second", "scnd", "Second Test Station"}}) {
            std::ofstream(lib + "/" + folder + "/station.ini")
                << "code = " << code << "\nname = " << name << "\nnorepeat = 1\n";
        }
        ASSERT_EQ(makeCovers(jobs), "");
    }

    void startServer()
    {
        const std::string ready = m_dir.file("ready");
        QStringList args = {"--library",
                            QString::fromStdString(m_dir.file("library")),
                            "--db",
                            QString::fromStdString(m_dir.file("store.db")),
                            "--address",
                            "127.0.0.1",
                            "--port",
                            "0",
                            "--http-port",
                            "0",
                            "--ready-file",
                            QString::fromStdString(ready),
                            "--fast-hashes",
                            "--pane-every",
                            "0",
                            "--rescan-seconds",
                            "0"};
        m_server = std::make_unique<Child>(kBinaryDir + "/server/velkari-server", args,
                                           QProcessEnvironment::systemEnvironment(),
                                           m_dir.file("server.log"));
        ASSERT_TRUE(m_server->started());
        ASSERT_TRUE(
            waitUntil([&] { return readFile(ready).find("http=") != std::string::npos; }, 15s))
            << "the service did not get ready";
        const std::string line = readFile(ready);
        ASSERT_EQ(std::sscanf(line.c_str(), "udp=%d http=%d", &m_udpPort, &m_httpPort), 2) << line;
    }

    std::unique_ptr<Child> startPlayer(const std::string& logName, const QString& audioOutput)
    {
        const int localPort = freeUdpPort();
        QStringList args = {
            "--server",       QStringLiteral("127.0.0.1:%1").arg(m_udpPort),
            "--local-port",   QString::number(localPort),
            "--web-base",     QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPort),
            "--audio-output", audioOutput};
        auto player = std::make_unique<Child>(kBinaryDir + "/src/velkari", args,
                                              m_home->playerEnvironment(m_display),
                                              m_dir.file(logName), m_home->home);
        EXPECT_TRUE(player->started());
        return player;
    }

    QImage screenshot(const std::string& name)
    {
        const std::string path = m_shots + "/" + name;
        m_saved.push_back(path);
        return takeScreenshot(path);
    }

    // The player window: the face's width, and at least the face's height.
    std::optional<XWindow> playerWindow()
    {
        for (const XWindow& w : visibleTopLevels())
            if (w.geometry.width() == skin::kSkinWidth && w.geometry.height() >= skin::kFaceHeight)
                return w;
        return std::nullopt;
    }

    test::TempDir m_dir;
    std::unique_ptr<PrivateHome> m_home;
    std::string m_shots;
    std::vector<std::string> m_saved;
    std::string m_user;
    QString m_display;
    int m_udpPort = 0;
    int m_httpPort = 0;
    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_player;
    std::unique_ptr<Child> m_secondPlayer;
};

TEST_F(ServiceRun, RegisterListenQuitAndLogInAgain)
{
    ASSERT_NO_FATAL_FAILURE(makeLibrary());
    ASSERT_NO_FATAL_FAILURE(startServer());
    const StoreReader store(m_dir.file("store.db"));
    const skin::SkinRect coverRect = skin::kCoverRegion;
    const QImage skinImage = QImage(QStringLiteral(VELKARI_SOURCE_DIR "/resources/skin/skin.bmp"))
                                 .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(skinImage.isNull());
    const QImage defaultCover = skinImage.copy(skin::kDefaultCover.toQRect());

    const std::string recordingPath = m_dir.file("sink.raw");
    Child recorder("parec",
                   {"-d", "null.monitor", "--format=s16le", "--channels=1",
                    QStringLiteral("--rate=%1").arg(kRecordRate),
                    QString::fromStdString(recordingPath)},
                   QProcessEnvironment::systemEnvironment(), m_dir.file("parec.log"));
    ASSERT_TRUE(recorder.started());

    // First start: the registration form comes before anything else.
    m_player = startPlayer("player1.log", "pulse");
    std::optional<XWindow> form;
    ASSERT_TRUE(waitUntil(
        [&] {
            form = visibleTopLevels().empty() ? std::nullopt
                                              : std::optional(visibleTopLevels().front());
            return form.has_value();
        },
        20s, 200ms))
        << "no window appeared";
    EXPECT_NE(form->geometry.width(), skin::kSkinWidth) << "the player window came before the form";
    screenshot("e2e-registration-form.png");
    ASSERT_TRUE(focusWindow(*form));
    // User Name, Email, Age, Gender, Zipcode, Connection Speed, Favorite Music,
    // Password, Retype Password; the lists pick the entry starting with the typed key.
    const std::vector<std::string> typed = {
        m_user, "listener@example.org", "2", "f", "12345", "D", "J", "tune4me", "tune4me"};
    ASSERT_TRUE(typeFields(typed));
    screenshot("e2e-registration-filled.png");
    ASSERT_TRUE(m_player->running()) << "the player ended while the form was typed in";
    ASSERT_TRUE(focusWindow(*form)) << "the form went away while it was typed in";
    ASSERT_TRUE(pressKey("Return"));

    // The service records the registration as typed.
    ASSERT_TRUE(waitUntil([&] { return store.count("SELECT COUNT(*) FROM users") > 0; }, 15s))
        << "no registration reached the service";
    const auto users =
        store.rows("SELECT id, name, email, age, male, zip, speed, music FROM users");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0], (std::vector<std::string>{users[0][0], m_user, "listener@example.org",
                                                  "25 - 29", "0", "12345", "DSL", "Jazz"}));
    const std::string userId = users[0][0];

    // Listening: both tracks of the first station are chosen, the long one is
    // reported as heard, and a cover other than the default one is shown.
    const std::string chosen = "SELECT COUNT(DISTINCT track_id) FROM plays WHERE reported = 0 "
                               "AND user_id = " +
                               userId;
    const std::string reported =
        "SELECT COUNT(*) FROM plays WHERE reported = 1 AND user_id = " + userId;
    // Both tones reach the sound server's sink, each for more than half its track.
    const auto toneSeconds = [&](int track) {
        return readRecording(recordingPath, kRecordRate)
            .secondsWithTone(kTracks[track].hz, kToneAmplitude);
    };
    const auto heardBoth = [&] { return toneSeconds(0) >= 1.5 && toneSeconds(1) >= 1.5; };
    QImage coverShown;
    double coverToDefault = 0;
    int shot = 0;
    // The desktop's media controls see each service track with its cover file.
    // playerctl follows every change, so a short track is seen however slowly the
    // loop below comes round. Each track's cover is a file of the player's in the
    // session's runtime folder; the one before is gone once the next is written,
    // so only the last one named is looked for on disk, at the end.
    Child follower("stdbuf",
                   {"-oL", "playerctl", "--player=velkari", "--follow", "metadata", "--format",
                    "{{status}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:artUrl}}"},
                   QProcessEnvironment::systemEnvironment(), m_dir.file("playerctl.log"));
    ASSERT_TRUE(follower.started());
    const std::string coverFiles = "file://" + m_home->runtime + "/velkari-cover-";
    std::set<std::string> announced;
    std::string lastAnnounced, lastCover;
    std::size_t linesRead = 0;
    const auto askDesktop = [&] {
        const std::string log = follower.log();
        std::size_t start = 0;
        for (std::size_t n = 0, end; (end = log.find('\n', start)) != std::string::npos;
             start = end + 1, ++n) {
            if (n < linesRead)
                continue;
            ++linesRead;
            std::string line = log.substr(start, end - start);
            lastAnnounced = line;
            const std::string art = line.substr(line.rfind('|') + 1);
            if (art.rfind(coverFiles, 0) == 0 && art.size() > 4 &&
                art.compare(art.size() - 4, 4, ".png") == 0) {
                lastCover = art.substr(7);
                line = line.substr(0, line.rfind('|') + 1) + "file";
            }
            announced.insert(line);
        }
    };
    // What the desktop's media controls show while track t plays, its cover a file.
    const auto seenOnDesktop = [](int t) {
        return std::string("Playing|") + kTracks[t].title + "|" + kTracks[t].artist + "|" +
               kTracks[t].album + "|file";
    };
    // The desktop is told of a track and its cover a moment after the track sounds:
    // both are waited for, or a busy machine ends the wait in between.
    const bool listened = waitUntil(
        [&] {
            askDesktop();
            if (coverShown.isNull() && store.count(chosen) >= 1) {
                if (auto w = playerWindow()) {
                    const QImage screen =
                        screenshot("e2e-listening-" + std::to_string(++shot % 4) + ".png");
                    const QImage cover =
                        screen.copy(coverRect.toQRect().translated(w->geometry.topLeft()));
                    coverToDefault = meanDifference(cover, defaultCover);
                    if (coverToDefault > 20)
                        coverShown = cover;
                }
            }
            return store.count(chosen) >= 2 && store.count(reported) >= 1 && !coverShown.isNull() &&
                   heardBoth() && announced.count(seenOnDesktop(0)) &&
                   announced.count(seenOnDesktop(1));
        },
        90s, 500ms);
    EXPECT_TRUE(listened) << "tracks chosen: " << store.count(chosen)
                          << ", reported: " << store.count(reported)
                          << ", cover's difference from the default: " << coverToDefault
                          << ", seconds of each track's tone on the sink: " << toneSeconds(0)
                          << ", " << toneSeconds(1);
    recorder.stop();
    askDesktop();
    follower.stop();
    for (int t : {0, 1}) {
        const std::string seen = seenOnDesktop(t);
        EXPECT_TRUE(announced.count(seen))
            << "playerctl never showed " << seen << "; last: " << lastAnnounced;
    }
    EXPECT_TRUE(!lastCover.empty() && fs::exists(lastCover))
        << "the cover the desktop was last told of is not a file: " << lastCover;

    // The cover is one of the station's album covers as the service serves them.
    if (!coverShown.isNull()) {
        double best = 255;
        for (const LibraryTrack& t : kTracks) {
            const QImage expected(QString::fromStdString(m_dir.file("library") + "/" + t.station +
                                                         "/" + t.album + "/cover.jpg"));
            best = std::min(best, meanDifference(coverShown, expected.scaled(coverShown.size())));
        }
        EXPECT_LT(best, 6.0) << "the cover area shows something else than an album cover";
    }

    // The store: two different tracks chosen, the long one reported.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM plays p JOIN tracks t ON t.id = p.track_id "
                          "WHERE p.reported = 1 AND t.key LIKE '%Long%'"),
              1);
    // The second station's tone was never played, so the meter is not fooled.
    EXPECT_LT(
        readRecording(recordingPath, kRecordRate).secondsWithTone(kTracks[2].hz, kToneAmplitude),
        0.5);

    // Control+Q ends the program; the settings and the data file are written.
    std::optional<XWindow> window = playerWindow();
    ASSERT_TRUE(window) << "no player window";
    screenshot("e2e-before-exit.png");
    ASSERT_TRUE(focusWindow(*window));
    ASSERT_TRUE(pressKey("ctrl+q"));
    EXPECT_EQ(m_player->waitExit(15s), std::optional<int>(0)) << "the player did not end";
    EXPECT_TRUE(
        waitUntil([&] { return occurrences(m_server->log(), "session ends: goodbye") == 1; }, 5s))
        << "no goodbye at exit";

    const std::string prefs = readFile(m_home->settingsDir() + "/" + kPrefsValue);
    ASSERT_EQ(prefs.size(), sizeof(SettingsRecord)) << "prefs not written";
    SettingsRecord saved{};
    SettingsStore::decodeRecord(std::vector<uint8_t>(prefs.begin(), prefs.end()), saved);
    EXPECT_EQ(fieldText(saved.userName), m_user);
    EXPECT_NE(saved.accountConfirmed, 0);
    EXPECT_EQ(fieldText(saved.password), "") << "the password is kept out of the record";
    EXPECT_EQ(prefs.find("tune4me"), std::string::npos);

    const std::string dat = readFile(m_home->dataDir() + "/" + kMyStationFileName);
    ASSERT_FALSE(dat.empty()) << "MyStation.dat not written";
    StationCatalogue catalogue;
    PlayHistory history;
    MyStationList myStation;
    ASSERT_TRUE(
        decodeMyStationFile(std::span(reinterpret_cast<const uint8_t*>(dat.data()), dat.size()),
                            catalogue, history, myStation, saved));
    EXPECT_TRUE(catalogue.FindStationByCode("frst")) << "the station list was not received";
    EXPECT_TRUE(catalogue.FindStationByCode("scnd")) << "the station list was not received";
    std::set<int> historyTracks;
    for (const PlayHistoryEntry& e : history.entries())
        historyTracks.insert(e.trackId);
    EXPECT_GE(historyTracks.size(), 2u) << "the play history lacks the tracks heard";

    if (!std::getenv("VELKARI_TEST_KEYRING"))
        GTEST_SKIP() << "the second start needs the test keyring for the stored password";

    // Second start: straight to the player window, logged in with the stored account.
    // Silent: other tests may be recording the sink by now.
    m_secondPlayer = startPlayer("player2.log", "null");
    const std::string login = "login version 800 as " + m_user;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string log = m_server->log();
            const size_t at = log.find(login);
            return at != std::string::npos && log.find(" chose track ", at) != std::string::npos;
        },
        20s, 200ms))
        << "the second start did not log in and listen";
    EXPECT_NE(m_server->log().find(m_user + " welcome user " + userId), std::string::npos);
    const std::vector<XWindow> windows = visibleTopLevels();
    screenshot("e2e-second-start.png");
    ASSERT_EQ(windows.size(), 1u) << "a dialog came up at the second start";
    EXPECT_EQ(windows[0].geometry.width(), skin::kSkinWidth);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM users"), 1);
    ASSERT_TRUE(focusWindow(windows[0]));
    ASSERT_TRUE(pressKey("ctrl+q"));
    EXPECT_EQ(m_secondPlayer->waitExit(15s), std::optional<int>(0));
    // The welcome of this login brought the account's number.
    const std::string prefsAgain = readFile(m_home->settingsDir() + "/" + kPrefsValue);
    SettingsRecord again{};
    SettingsStore::decodeRecord(std::vector<uint8_t>(prefsAgain.begin(), prefsAgain.end()), again);
    EXPECT_EQ(std::to_string(again.userId), userId);
    EXPECT_EQ(again.runCounter, saved.runCounter + 1);
}

} // namespace
} // namespace velkari
