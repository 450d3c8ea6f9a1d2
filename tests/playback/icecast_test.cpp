// Internet radio titles from a real Icecast server on loopback, fed by ezstream from
// a playlist of two tagged files: the player listening over http:// and tcp:// shows
// each song's title as it comes round, and the stream's name.
//
// Icecast will not run as root; as root the server is told to change to its Debian
// user (or nobody), and only its log folder is handed over to it.

#include "enginefixtures.h"
#include "local/id3tag.h"
#include "local/playlist.h"
#include "playback/playbackcontrol.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "support/coreapp.h"
#include "support/freeport.h"
#include "support/process.h"
#include "support/recordingdisplay.h"
#include "support/recordingprompts.h"

#include <algorithm>
#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace velkari {
namespace {

using namespace std::chrono_literals;

const std::string kStreamName = "Velkari Test Radio";
const std::string kFirstTitle = "Artist One - Alpha";
// Icecast hands MP3 listeners their titles in Latin-1.
const std::string kSecondTitle = "Artist Two - B\xC3\xAAta";

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

// The first line of the server's answer to a GET of `path`; empty when nobody answers.
std::string statusLine(int port, const std::string& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string line;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char c;
            while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
                line += c;
        }
    }
    ::close(fd);
    return line;
}

class IcecastRadio : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setupError = new std::string;
        dir = new test::TempDir;
        *setupError = startServers();
    }
    static void TearDownTestSuite()
    {
        // The source first, so the server is not left waiting for it.
        delete source;
        source = nullptr;
        if (server) {
            server->kill(SIGTERM);
            delete server;
            server = nullptr;
        }
        delete dir;
        dir = nullptr;
        delete setupError;
        setupError = nullptr;
    }

    static std::string startServers()
    {
        const std::string icecast = findProgram("icecast2");
        const std::string ezstream = findProgram("ezstream");
        if (icecast.empty() || ezstream.empty())
            return "icecast2 and ezstream are not installed (scripts/setup installs them)";

        // Two songs of two seconds, tagged as ezstream reads them.
        const std::pair<std::string, std::string> songs[] = {{"Artist One", "Alpha"},
                                                             {"Artist Two", "B\xC3\xAAta"}};
        std::string playlist;
        for (size_t i = 0; i < 2; ++i) {
            const std::string wav = dir->file("song.wav");
            const std::string mp3 = dir->file("song" + std::to_string(i) + ".mp3");
            const std::string make = "sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 sine " +
                                     std::to_string(440 * (i + 1)) +
                                     " vol 0.5 && lame --quiet -b 128 --ta '" + songs[i].first +
                                     "' --tt '" + songs[i].second + "' '" + wav + "' '" + mp3 + "'";
            if (std::system(make.c_str()) != 0)
                return "sox or lame could not make the songs";
            playlist += mp3 + "\n";
        }
        test::writeFile(dir->file("playlist.m3u"), playlist);

        // A password of this run only, for the source and the admin pages.
        std::mt19937_64 random(std::random_device{}());
        const std::string password = "pw" + std::to_string(random());
        port = test::freeLoopbackPort(SOCK_STREAM);

        std::string security = "<chroot>0</chroot>";
        const std::string logs = dir->file("log");
        ::mkdir(logs.c_str(), 0700);
        if (::getuid() == 0) {
            const passwd* user = ::getpwnam("icecast2");
            if (!user)
                user = ::getpwnam("nobody");
            if (!user)
                return "no unprivileged user for icecast2";
            const group* grp = ::getgrgid(user->pw_gid);
            if (::chown(logs.c_str(), user->pw_uid, user->pw_gid) != 0 ||
                ::chmod(dir->path().c_str(), 0711) != 0)
                return "cannot hand the log folder to " + std::string(user->pw_name);
            security += "<changeowner><user>" + std::string(user->pw_name) + "</user><group>" +
                        (grp ? grp->gr_name : user->pw_name) + "</group></changeowner>";
        }
        const std::string config =
            "<icecast><location>loopback</location><admin>test@localhost</admin>"
            "<limits><clients>10</clients><sources>2</sources></limits>"
            "<authentication><source-password>" +
            password + "</source-password><admin-user>admin</admin-user><admin-password>" +
            password +
            "</admin-password></authentication>"
            "<hostname>127.0.0.1</hostname><listen-socket><port>" +
            std::to_string(port) +
            "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
            "<fileserve>0</fileserve><paths><basedir>" +
            dir->path() + "</basedir><logdir>" + logs +
            "</logdir><webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
            "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            "<loglevel>3</loglevel></logging><security>" +
            security + "</security></icecast>";
        test::writeFile(dir->file("icecast.xml"), config);
        server = new test::ChildProcess({icecast, "-c", dir->file("icecast.xml")}, {});
        // Up once it answers a request: its port takes connections a moment before the
        // server accepts them, and a source that comes too early gives up at once.
        if (!test::eventually([] { return !statusLine(port, "/radio.mp3").empty(); }, 10s))
            return "icecast2 did not start: " + test::readFile(logs + "/error.log");

        const std::string source =
            "<ezstream><servers><server><protocol>HTTP</protocol><hostname>127.0.0.1</hostname>"
            "<port>" +
            std::to_string(port) + "</port><password>" + password +
            "</password><tls>None</tls></server></servers>"
            "<streams><stream><mountpoint>/radio.mp3</mountpoint><format>MP3</format>"
            "<stream_name>" +
            kStreamName +
            "</stream_name></stream></streams>"
            "<intakes><intake><type>playlist</type><filename>" +
            dir->file("playlist.m3u") + "</filename></intake></intakes></ezstream>";
        const std::string sourceFile = dir->file("ezstream.xml");
        test::writeFile(sourceFile, source);
        ::chmod(sourceFile.c_str(), 0600); // ezstream refuses a config others can read
        // ezstream gives up at once when its first connection fails, which a loaded
        // machine can make happen just after the server answered: a source that
        // ended is started again until the mount point plays.
        const auto mounted = [] {
            return statusLine(port, "/radio.mp3").find(" 200 ") != std::string::npos;
        };
        // Back to back, five attempts on a busy machine all came within a third of a
        // second and all found the server not yet taking sources: they are spread out.
        for (int attempt = 0; attempt < 8 && !mounted(); ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(250) * attempt);
            delete IcecastRadio::source;
            IcecastRadio::source = new test::ChildProcess({ezstream, "-q", "-c", sourceFile}, {});
            test::eventually([&] { return mounted() || !IcecastRadio::source->running(); }, 10s);
        }
        if (!mounted())
            return "ezstream did not reach the server: " + test::readFile(logs + "/error.log");
        return {};
    }

    void SetUp() override
    {
        ASSERT_EQ(*setupError, "");
        test::coreApp();
        EngineOptions options;
        options.audioOutput = "null"; // silent, in real time like a sound card
        player = std::make_unique<CPlayerEvents>(prompts, options);
        ASSERT_NE(player->ControlHandle(), nullptr);
        control = std::make_unique<PlaybackControl>(
            connection, settings,
            PlaybackPorts{player->ControlHandle(), display, service, tags, playlist, prompts});
        player->addListener(control.get());
    }
    void TearDown() override
    {
        if (player)
            player->removeListener(control.get());
    }

    bool songShown(const std::string& title) const
    {
        return std::count(display.calls.begin(), display.calls.end(), "SetSong(" + title + ")") > 0;
    }

    class NoService final : public ServicePort
    {
    public:
        void Disconnect() override {}
        void StartNextEvent() override {}
    };

    static inline test::TempDir* dir = nullptr;
    static inline test::ChildProcess* server = nullptr;
    static inline test::ChildProcess* source = nullptr;
    static inline int port = 0;
    static inline std::string* setupError = nullptr;

    ConnectionState connection;
    SettingsRecord settings{};
    test::RecordingDisplay display;
    NoService service;
    test::RecordingPrompts prompts;
    Id3TagReader tags{display, prompts};
    Playlist playlist{settings, prompts};
    std::unique_ptr<CPlayerEvents> player;
    std::unique_ptr<PlaybackControl> control;
};

TEST_F(IcecastRadio, EachSongsTitleShowsAsItComesRoundOverHttpAndTcp)
{
    for (const std::string scheme : {"http", "tcp"}) {
        SCOPED_TRACE(scheme);
        display.calls.clear();
        const std::string url = scheme + "://127.0.0.1:" + std::to_string(port) + "/radio.mp3";
        control->PlayUserUrl(url);
        // Two-second songs: within a few seconds both titles have played.
        EXPECT_TRUE(
            test::pumpUntil([&] { return songShown(kFirstTitle) && songShown(kSecondTitle); }, 15s))
            << ::testing::PrintToString(display.calls);
        EXPECT_EQ(control->streamName(), kStreamName);
        EXPECT_TRUE(control->streamTitle() == kFirstTitle || control->streamTitle() == kSecondTitle)
            << control->streamTitle();
        EXPECT_TRUE(prompts.messageBoxes.empty()) << ::testing::PrintToString(prompts.messageBoxes);
        control->Stop();
    }
}

} // namespace
} // namespace velkari
