// A listener's changes against kill -TERM: each round is a first start that
// registers through the real form, then rates the playing track and adds it to
// MyStation through the face's own menus; SIGTERM arrives after a random number
// of those changes, a random 0-3 s later. The round counts when the player ended
// by itself and what the next start loads (the record, the keyring's password,
// MyStation.dat) holds every change made before the signal. Prints the rounds
// that kept everything.
//
//   scripts/test-services build/bench/velkari-bench-quit [rounds] [library]
//
// The service runs on loopback with the demo library (made when missing); the
// player plays silently on the test display.

#include "../tests/e2e/desktop.h"

#include "platform/keystore.h"
#include "platform/prompts.h"
#include "platform/secretstore.h"
#include "settings/mystationfile.h"
#include "settings/settingsstore.h"
#include "state/skinlayout.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>

namespace {

using namespace velkari;
using namespace velkari::e2e;

const std::string kBinaryDir = VELKARI_BINARY_DIR;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A number from the service's store (its log holds lines back when busy).
long long storeNumber(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    long long result = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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

class QuietPrompts final : public Prompts
{
public:
    void messageBox(const std::string& text) override { said += text + "\n"; }
    NoticeResult notice(const std::string& text) override
    {
        said += text + "\n";
        return NoticeResult::Ok;
    }
    std::string said;
};

// The keyring of the test services is not read here: the password's way through
// it is the tests' business, the record's account and confirmation are ours.
class NoSecrets final : public SecretStore
{
public:
    std::optional<std::string> lookup(const std::string&) override { return std::nullopt; }
    bool store(const std::string&, const std::string&) override { return false; }
    bool remove(const std::string&) override { return false; }
};

struct Service
{
    std::unique_ptr<Child> process;
    int udp = 0, http = 0;
    std::string logPath;
    std::string storePath;
    long long count(const std::string& sql) const { return storeNumber(storePath, sql); }
};

bool startService(const std::string& dir, const std::string& library, Service& s)
{
    const std::string ready = dir + "/ready";
    s.logPath = dir + "/server.log";
    s.storePath = dir + "/store.db";
    s.process = std::make_unique<Child>(
        QString::fromStdString(kBinaryDir + "/server/velkari-server"),
        QStringList{"--library", QString::fromStdString(library), "--db",
                    QString::fromStdString(dir + "/store.db"), "--address", "127.0.0.1", "--port",
                    "0", "--http-port", "0", "--ready-file", QString::fromStdString(ready),
                    "--fast-hashes", "--rescan-seconds", "0"},
        QProcessEnvironment::systemEnvironment(), s.logPath);
    if (!waitUntil([&] { return readFile(ready).find("http=") != std::string::npos; }, 30s))
        return false;
    return std::sscanf(readFile(ready).c_str(), "udp=%d http=%d", &s.udp, &s.http) == 2;
}

std::optional<XWindow> playerWindow()
{
    for (const XWindow& w : visibleTopLevels())
        if (w.geometry.width() == skin::kSkinWidth && w.geometry.height() >= skin::kFaceHeight)
            return w;
    return std::nullopt;
}

// A click on a face control, then the first item of the menu it drops.
bool firstMenuItemOf(const XWindow& window, int control)
{
    const QPoint at = window.geometry.topLeft() + skin::faceControlRect(control).toQRect().center();
    if (runCommand("xdotool",
                   {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"})
            .exitCode != 0)
        return false;
    std::this_thread::sleep_for(300ms);
    return pressKey("Down") && pressKey("Return");
}

struct Round
{
    int changes = 0;   // made before the signal: 1 registration, 2 + rating, 3 + MyStation
    bool setUp = true; // the session could be driven that far
    bool endedByItself = false;
    bool kept = false;
    std::string why;
};

Round runRound(int index, const std::string& dir, const Service& service, const QString& display,
               std::mt19937& random)
{
    Round r;
    r.changes = std::uniform_int_distribution<int>(1, 3)(random);
    const int delayMs = std::uniform_int_distribution<int>(0, 3000)(random);
    const std::string user = "quit" + std::to_string(index) + "x" +
                             std::to_string(std::uniform_int_distribution<int>(100, 999)(random));
    PrivateHome home(dir + "/home" + std::to_string(index));

    Child player(QString::fromStdString(kBinaryDir + "/src/velkari"),
                 {"--server", QStringLiteral("127.0.0.1:%1").arg(service.udp), "--local-port",
                  QString::number(freeUdpPort()), "--web-base",
                  QStringLiteral("http://127.0.0.1:%1/").arg(service.http), "--audio-output",
                  "null"},
                 home.playerEnvironment(display), dir + "/player" + std::to_string(index) + ".log",
                 home.home);
    const auto fail = [&](const std::string& why) {
        r.setUp = false;
        r.why = why + "; screen in " + dir + "/round" + std::to_string(index) + ".png";
        takeScreenshot(dir + "/round" + std::to_string(index) + ".png");
        return r;
    };

    std::optional<XWindow> form;
    if (!waitUntil(
            [&] {
                const auto windows = visibleTopLevels();
                if (!windows.empty())
                    form = windows.front();
                return form.has_value();
            },
            20s, 200ms))
        return fail("no registration form");
    if (!focusWindow(*form))
        return fail("form not focused");
    const std::vector<std::string> typed = {
        user, user + "@example.org", "2", "f", "12345", "D", "J", "tune4me", "tune4me"};
    for (size_t i = 0; i < typed.size(); ++i)
        if ((i > 0 && !pressKey("Tab")) || !typeText(typed[i]))
            return fail("typing into the form");
    pressKey("Return");
    const std::string ofUser =
        " WHERE user_id = (SELECT id FROM users WHERE name = '" + user + "')";
    // Made once the player has the service's confirmation, which it stores at once.
    const auto storedConfirmed = [&] {
        // Read as it lies: opening the key store would tidy the player's saves away.
        const std::string bytes = readFile(home.settingsDir() + "/" + kPrefsValue);
        if (bytes.size() != sizeof(SettingsRecord))
            return false;
        SettingsRecord record{};
        SettingsStore::decodeRecord(std::vector<uint8_t>(bytes.begin(), bytes.end()), record);
        return fieldText(record.userName) == user && record.accountConfirmed != 0;
    };
    if (!waitUntil(storedConfirmed, 20s))
        return fail("the player did not store the confirmed account");

    if (r.changes >= 2) {
        std::optional<XWindow> window;
        if (!waitUntil(
                [&] {
                    window = playerWindow();
                    return window && service.count("SELECT COUNT(*) FROM plays" + ofUser) > 0;
                },
                30s, 200ms))
            return fail("no track playing");
        std::this_thread::sleep_for(1s); // the track's details reach the face
        focusWindow(*window);
        if (!firstMenuItemOf(*window, skin::RateButton) ||
            !waitUntil([&] { return service.count("SELECT COUNT(*) FROM ratings" + ofUser) > 0; },
                       10s))
            return fail("the rating did not reach the service");
        if (r.changes >= 3) {
            if (!firstMenuItemOf(*window, skin::MyStationButton))
                return fail("the MyStation menu");
            std::this_thread::sleep_for(300ms); // the key has reached the window
        }
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    player.stop(15s);
    const std::optional<int> status = player.waitExit(0ms);
    r.endedByItself = status == 0;

    // What the next start loads.
    DirectoryKeyStore keys(home.settingsDir());
    NoSecrets secrets;
    QuietPrompts prompts;
    MyStationFile file(home.dataDir() + "/" + kMyStationFileName, prompts);
    SettingsStore store(keys, secrets, file, prompts);
    StoredState next;
    store.LoadSettings(next);
    std::string missing;
    if (fieldText(next.settings.userName) != user || next.settings.accountConfirmed == 0)
        missing += " registration";
    if (r.changes >= 2) {
        bool rated = false;
        for (const PlayHistoryEntry& e : next.history.entries())
            rated = rated || e.userRating == 10;
        if (!rated)
            missing += " rating";
    }
    if (r.changes >= 3 && next.myStation.empty())
        missing += " MyStation";
    r.kept = r.endedByItself && missing.empty();
    if (!r.endedByItself)
        r.why = status ? "exit status " + std::to_string(*status) : "did not end";
    if (!missing.empty())
        r.why += " lost:" + missing;
    std::printf("round %2d: %d change(s), signal %4d ms after: %s%s\n", index, r.changes, delayMs,
                r.kept ? "kept" : "LOST", r.why.empty() ? "" : (" (" + r.why + ")").c_str());
    std::fflush(stdout);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    std::string library = argc > 2 ? argv[2] : kBinaryDir + "/demo-library";
    const char* display = std::getenv("VELKARI_TEST_DISPLAY");
    if (display == nullptr) {
        std::fprintf(stderr, "run it under scripts/test-services (it needs the test display)\n");
        return 2;
    }
    ::setenv("DISPLAY", display, 1); // for xdotool and import
    if (!std::filesystem::exists(library) &&
        runCommand(VELKARI_SOURCE_DIR "/scripts/make-demo-library",
                   {QString::fromStdString(library)}, 300s)
                .exitCode != 0) {
        std::fprintf(stderr, "no library at %s\n", library.c_str());
        return 2;
    }
    const std::string dir = kBinaryDir + "/bench-quit";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Service service;
    if (!startService(dir, library, service)) {
        std::fprintf(stderr, "the service did not start; see %s\n", service.logPath.c_str());
        return 1;
    }
    std::mt19937 random(std::random_device{}());
    int kept = 0, driven = 0;
    for (int i = 1; i <= rounds; ++i) {
        const Round r = runRound(i, dir, service, QString::fromLatin1(display), random);
        if (!r.setUp) {
            std::printf("round %2d: not driven to its changes (%s); not counted\n", i,
                        r.why.c_str());
            continue;
        }
        ++driven;
        kept += r.kept ? 1 : 0;
    }
    std::printf("kill -TERM during a session with changes: %d of %d rounds kept every change "
                "(%d of %d rounds driven)\n",
                kept, driven, driven, rounds);
    return kept == driven && driven > 0 ? 0 : 1;
}
