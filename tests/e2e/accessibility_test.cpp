// The real player as a screen reader meets it: on a private session bus with its
// own accessibility bus (at-spi-bus-launcher, as a desktop session starts it), with
// a screen reader announced the way Orca announces itself. A walk of the accessible
// tree through AT-SPI (pyatspi) finds every control of the face by its name and
// role, presses Play and Next through their actions and reads the new song.

#include "desktop.h"
#include "support/coreapp.h"
#include "support/tempdir.h"

#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>

namespace velkari {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kWalker = QStringLiteral(VELKARI_SOURCE_DIR "/tests/e2e/accessible_tree.py");
const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

struct Node
{
    int depth = 0;
    std::string role, name, states, description, value, text;
    bool has(const std::string& state) const
    {
        return ("," + states + ",").find("," + state + ",") != std::string::npos;
    }
};

std::vector<Node> parseWalk(const std::string& output)
{
    std::vector<Node> nodes;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        if (f.size() != 7)
            continue;
        nodes.push_back({std::atoi(f[0].c_str()), f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return nodes;
}

// Every control of the face, as a screen reader should announce it.
struct Expected
{
    const char* name;
    const char* role;
};
constexpr Expected kFace[] = {
    {"Menu", "push button"},
    {"Velkari Web Site", "link"},
    {"Stay on top", "check box"},
    {"Minimize", "push button"},
    {"Help", "push button"},
    {"Close", "push button"},
    {"Cover", "push button"},
    {"Display", "label"},
    {"Time", "push button"},
    {"MyStation", "push button"},
    {"Artist", "push button"},
    {"Rate", "push button"},
    {"Preset 1", "radio button"},
    {"Preset 2", "radio button"},
    {"Preset 3", "radio button"},
    {"Preset 4", "radio button"},
    {"Preset 5", "radio button"},
    {"Volume", "slider"},
    {"Balance", "slider"},
    {"Stations", "push button"},
    {"Equalizer", "push button"},
    {"Playlist", "push button"},
    {"Open file", "push button"},
    {"Previous", "push button"},
    {"Stop", "push button"},
    {"Play", "push button"},
    {"Pause", "push button"},
    {"Next", "push button"},
    {"MP3 file controls", "push button"},
    {"Sponsor banner", "link"},
    {"Track", "label"},
    {"Messages", "label"},
    {"Liner picture", "image"},
};

class AccessibleFace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = std::getenv("VELKARI_TEST_DISPLAY");
        if (!m_display || !*m_display)
            GTEST_SKIP() << "needs the test display (scripts/test-services)";
        test::coreApp();
        for (const QString& tool : {kPython, kBusLauncher})
            ASSERT_TRUE(fs::exists(tool.toStdString()))
                << tool.toStdString() << " is missing (scripts/setup installs it)";
        ASSERT_EQ(runCommand(kPython, {"-c", "import pyatspi"}).exitCode, 0)
            << "python3-pyatspi is missing (scripts/setup installs it)";
        m_home = std::make_unique<PrivateHome>(m_dir.file("player"));
        ASSERT_TRUE(m_home->writeLocalAccount("listener"));

        // A session bus of our own, and the desktop's accessibility bus on it.
        const std::string socket = m_dir.file("bus");
        m_busAddress = QString::fromStdString("unix:path=" + socket);
        m_bus = startSessionBus(socket, m_dir.file("bus.log"));
        ASSERT_TRUE(m_bus) << readFile(m_dir.file("bus.log"));
        m_launcher = std::make_unique<Child>(kBusLauncher, QStringList{"--launch-immediately"},
                                             environment(), m_dir.file("a11y-bus.log"));
        ASSERT_TRUE(m_launcher->started());
        // A screen reader says it is there; toolkits then make their trees.
        ASSERT_TRUE(waitUntil(
            [&] {
                return runCommand("dbus-send",
                                  {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                   "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                                   "string:org.a11y.Status", "string:ScreenReaderEnabled",
                                   "variant:boolean:true"},
                                  5s, environment())
                           .exitCode == 0;
            },
            10s))
            << m_launcher->log();

        for (const auto& [file, title] :
             {std::pair{"first.mp3", "First Light"}, std::pair{"second.mp3", "Second Wind"}}) {
            const std::string made = makeToneTrack(
                {m_dir.file(file), title, "Test Band", "Tests", 30, 330}, m_dir.file("tone.wav"));
            ASSERT_EQ(made, "");
            m_tracks << QString::fromStdString(m_dir.file(file));
        }
    }

    void TearDown() override
    {
        if (HasFailure() && m_player)
            std::fprintf(stderr, "---- player output\n%s\n", m_player->log().c_str());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = m_home->playerEnvironment(QString::fromLatin1(m_display));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        return env;
    }

    void startPlayer(const QString& lang = {})
    {
        const QStringList args =
            QStringList{"--server",       QStringLiteral("127.0.0.1:%1").arg(freeUdpPort()),
                        "--local-port",   QString::number(freeUdpPort()),
                        "--audio-output", "null"} +
            m_tracks;
        QProcessEnvironment env = environment();
        if (!lang.isEmpty()) {
            env.remove(QStringLiteral("LC_ALL"));
            env.remove(QStringLiteral("LC_MESSAGES"));
            env.remove(QStringLiteral("LANGUAGE"));
            env.insert(QStringLiteral("LANG"), lang);
        }
        m_player = std::make_unique<Child>(QStringLiteral(VELKARI_BINARY_DIR "/src/velkari"), args,
                                           env, m_dir.file("player.log"), m_home->home);
        ASSERT_TRUE(m_player->started());
    }

    CommandResult walker(const QStringList& args)
    {
        return runCommand(kPython, QStringList{kWalker} + args, 30s, environment());
    }
    std::vector<Node> walk()
    {
        const CommandResult r = walker({"walk", QString::number(m_player->pid())});
        m_lastWalk = r;
        return r.exitCode == 0 ? parseWalk(r.output) : std::vector<Node>{};
    }
    // What the last walk said, for a failure's message: an empty tree and a walker
    // that could not reach the bus look alike otherwise.
    std::string lastWalk() const
    {
        const std::string& out = m_lastWalk.output;
        return "the last walk ended " + std::to_string(m_lastWalk.exitCode) + ": " +
               out.substr(0, std::min<size_t>(out.size(), 600));
    }
    const Node* find(const std::vector<Node>& nodes, const std::string& name,
                     const std::string& role)
    {
        for (const Node& n : nodes)
            if (n.name == name && n.role == role)
                return &n;
        return nullptr;
    }
    bool press(const char* name, const char* role)
    {
        return walker({"press", QString::number(m_player->pid()), name, role}).exitCode == 0;
    }
    // What the player tells the desktop's media controls (its MPRIS status).
    bool statusIs(const std::string& status)
    {
        return waitUntil(
            [&] {
                const CommandResult r =
                    runCommand("playerctl", {"--player=velkari", "status"}, 5s, environment());
                return r.exitCode == 0 && r.output.rfind(status, 0) == 0;
            },
            10s);
    }
    // Polls the tree until the display reads text that holds `song`.
    bool displayReads(const std::string& song, std::string* last)
    {
        return waitUntil(
            [&] {
                const std::vector<Node> nodes = walk();
                const Node* d = find(nodes, "Display", "label");
                *last = d ? d->text : "(no display)";
                return d && d->text.find(song) != std::string::npos;
            },
            20s, 250ms);
    }

    test::TempDir m_dir;
    const char* m_display = nullptr;
    std::unique_ptr<PrivateHome> m_home;
    QString m_busAddress;
    QStringList m_tracks;
    std::unique_ptr<Child> m_bus;
    std::unique_ptr<Child> m_launcher;
    std::unique_ptr<Child> m_player;
    CommandResult m_lastWalk;
};

TEST_F(AccessibleFace, EveryControlHasANameARoleAndPlayAndNextWork)
{
    startPlayer();
    std::vector<Node> nodes;
    ASSERT_TRUE(waitUntil(
        [&] {
            nodes = walk();
            return find(nodes, "Play", "push button") != nullptr;
        },
        30s, 250ms))
        << "the player's tree never showed a Play button; " << lastWalk();

    // The window says what plays, and so does the display.
    std::string reading;
    ASSERT_TRUE(displayReads("Test Band - First Light", &reading)) << reading;
    nodes = walk();
    ASSERT_FALSE(nodes.empty());
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
        return n.depth == 1 && n.name == "Test Band - First Light - Velkari";
    })) << "no window titled after the song";

    // Every control by name and role; nothing on the face is left unnamed.
    int found = 0;
    for (const Expected& e : kFace) {
        const Node* n = find(nodes, e.name, e.role);
        EXPECT_NE(n, nullptr) << e.name << " (" << e.role << ") is not in the tree";
        found += n != nullptr;
    }
    std::set<std::string> unnamed;
    for (const Node& n : nodes)
        if (n.depth >= 2 && n.name.empty())
            unnamed.insert(n.role);
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " kinds of unnamed objects, first "
                                 << *unnamed.begin();
    std::fprintf(stderr, "face controls found by name: %d of %zu\n", found, std::size(kFace));
    if (std::getenv("VELKARI_TEST_SHOW_TREE"))
        for (const Node& n : nodes)
            std::fprintf(stderr, "%*s%s \"%s\" [%s] %s %s\n", n.depth * 2, "", n.role.c_str(),
                         n.name.c_str(), n.states.c_str(), n.description.c_str(), n.value.c_str());

    // States: the playing transport is there to press, the sliders carry values.
    const Node* play = find(nodes, "Play", "push button");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->has("enabled") && play->has("focusable")) << play->states;
    const Node* preset = find(nodes, "Preset 1", "radio button");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->description, "No station");
    const Node* volume = find(nodes, "Volume", "slider");
    ASSERT_NE(volume, nullptr);
    EXPECT_FALSE(volume->value.empty());

    // Next through its action: the display reads the next song, and tells a
    // listening screen reader so without being asked.
    Child listener(kPython, {kWalker, "listen", QString::number(m_player->pid()), "20"},
                   environment(), m_dir.file("listen.log"));
    ASSERT_TRUE(
        waitUntil([&] { return listener.log().find("listening") != std::string::npos; }, 10s));
    ASSERT_TRUE(press("Next", "push button"));
    ASSERT_TRUE(displayReads("Test Band - Second Wind", &reading)) << reading;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string heard = listener.log();
            return heard.find("description\tDisplay\tTest Band - Second Wind") !=
                       std::string::npos &&
                   heard.find("text\tDisplay\tTest Band - Second Wind") != std::string::npos;
        },
        10s))
        << listener.log();
    // Stop, then Play through their actions: the player plays again.
    ASSERT_TRUE(press("Stop", "push button"));
    ASSERT_TRUE(statusIs("Stopped"));
    ASSERT_TRUE(press("Play", "push button"));
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(displayReads("Second Wind", &reading)) << reading;
    EXPECT_TRUE(m_player->running());
}

// The player in the listener's language: the names a screen reader reads, the
// window's title and the presets' descriptions come from the translation the
// locale chose.
struct Language
{
    const char* lang;
    const char* play;
    const char* preset;
    const char* noStation;
    const char* menu;
};

class TranslatedFace : public AccessibleFace, public ::testing::WithParamInterface<Language>
{
};

TEST_P(TranslatedFace, TheLocaleChoosesTheNamesAScreenReaderReads)
{
    const Language& l = GetParam();
    startPlayer(QString::fromLatin1(l.lang));
    std::vector<Node> nodes;
    ASSERT_TRUE(waitUntil(
        [&] {
            nodes = walk();
            return find(nodes, l.play, "push button") != nullptr;
        },
        30s, 250ms))
        << "no " << l.play << " button in the tree; " << lastWalk();
    const Node* preset = find(nodes, l.preset, "radio button");
    ASSERT_NE(preset, nullptr) << l.preset;
    EXPECT_EQ(preset->description, l.noStation);
    EXPECT_NE(find(nodes, l.menu, "push button"), nullptr) << l.menu;
    EXPECT_EQ(find(nodes, "Play", "push button"), nullptr) << "an English name is left";

    // For a person to look at: the face and its main menu in this language.
    if (const char* dir = std::getenv("VELKARI_TEST_SCREENSHOTS")) {
        ASSERT_TRUE(press(l.menu, "push button"));
        std::this_thread::sleep_for(1s);
        runCommand("import",
                   {"-window", "root",
                    QStringLiteral("%1/menu-%2.png").arg(dir, QString::fromLatin1(l.lang))},
                   10s, environment());
        // The options through the menu's accelerator (O in every language).
        runCommand("xdotool", {"key", "o"}, 10s, environment());
        std::this_thread::sleep_for(1s);
        runCommand("import",
                   {"-window", "root",
                    QStringLiteral("%1/options-%2.png").arg(dir, QString::fromLatin1(l.lang))},
                   10s, environment());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TranslatedFace,
    ::testing::Values(
        Language{"de_DE.UTF-8", "Wiedergabe", "Senderspeicher 1", "Kein Sender", "Menü"},
        Language{"fr_FR.UTF-8", "Lecture", "Présélection 1", "Aucune station", "Menu"},
        Language{"es_ES.UTF-8", "Reproducir", "Presintonía 1", "Sin emisora", "Menú"},
        Language{"ja_JP.UTF-8", "再生", "プリセット 1", "局なし", "メニュー"}),
    [](const ::testing::TestParamInfo<Language>& info) {
        return std::string(info.param.lang).substr(0, 2);
    });

} // namespace
} // namespace velkari
