// Media on any web server: the addresses the service hands out under a media base,
// and a real nginx, configured by server/nginx-media-config, serving the library
// folder at exactly those addresses (ranges, types, nothing else).

#include "fixtures.h"
#include "media.h"
#include "support/freeport.h"
#include "support/process.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkari::server {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Only describes a library and touches no file, so it works for a made-up root as well as for a
// real one. The ids 7, 5 and 4 differ so that a mixed-up track, banner or spot shows in the
// address.
Library libraryAt(const fs::path& root)
{
    Library lib;
    lib.root = root;
    LibraryTrack t;
    t.id = 7;
    // The spaces and the ampersand are there to be percent-encoded in addresses.
    t.file = root / "Jazz Lounge" / "01 Brass & Rain.mp3";
    t.cover = root / "Jazz Lounge" / "cover.jpg";
    lib.tracks[7] = t;
    lib.banners.push_back({5, root / "_banners" / "shop.jpg", ""});
    lib.spots.push_back({4, root / "_spots" / "hello.mp3", root / "_spots" / "hello.jpg"});
    return lib;
}

TEST(MediaAddresses, NameTheFilesPlaceUnderTheMediaBaseOrTheWebSidesNumber)
{
    const Library lib = libraryAt("/srv/music");
    const LibraryTrack& t = lib.tracks.at(7);
    // With an empty media base every address falls back to the web side and carries the id instead
    // of the file name.
    const MediaAddresses builtIn("http://web:3168/", "");
    EXPECT_EQ(builtIn.trackStream(lib, t), "http://web:3168/raved.cgi?track=7");
    EXPECT_EQ(builtIn.trackCover(lib, t), "web:3168/covers/7.jpg");
    EXPECT_EQ(builtIn.spotStream(lib, lib.spots[0]), "http://web:3168/raved.cgi?spot=4");
    EXPECT_EQ(builtIn.spotLiner(lib, lib.spots[0]), "http://web:3168/liners/4.jpg");
    EXPECT_EQ(builtIn.bannerPicture(lib, lib.banners[0]), "http://web:3168/banners/5.jpg");

    // With a media base the path below the library root is appended. Slashes stay, while a space
    // becomes %20 and an ampersand %26. Covers come without the scheme in both cases.
    const MediaAddresses cdn("http://web:3168/", "http://cdn.example/lib/");
    EXPECT_EQ(cdn.trackStream(lib, t),
              "http://cdn.example/lib/Jazz%20Lounge/01%20Brass%20%26%20Rain.mp3");
    EXPECT_EQ(cdn.trackCover(lib, t), "cdn.example/lib/Jazz%20Lounge/cover.jpg");
    EXPECT_EQ(cdn.spotStream(lib, lib.spots[0]), "http://cdn.example/lib/_spots/hello.mp3");
    EXPECT_EQ(cdn.spotLiner(lib, lib.spots[0]), "http://cdn.example/lib/_spots/hello.jpg");
    EXPECT_EQ(cdn.bannerPicture(lib, lib.banners[0]), "http://cdn.example/lib/_banners/shop.jpg");

    // A picture outside the folder (one the scanner made) stays with the web side.
    LibraryTrack made = t;
    made.cover = "/var/cache/velkari/7.jpg";
    EXPECT_EQ(cdn.trackCover(lib, made), "web:3168/covers/7.jpg");
    LibraryTrack none = t;
    // A track without a cover still gets an address, again at the web side.
    none.cover.clear();
    EXPECT_EQ(cdn.trackCover(lib, none), "web:3168/covers/7.jpg");
}

TEST(MediaAddresses, TheMediaBaseIsAPlainHttpAddress)
{
    const struct
    {
        const char* given;
        const char* base; // null: refused
    } table[] = {
        {"http://cdn.example/lib/", "http://cdn.example/lib/"},
        {"http://10.0.0.5:8080", "http://10.0.0.5:8080/"},
        {"https://cdn.example/", nullptr}, // the player's cover address has no scheme of its own
        {"http://", nullptr},
        {"http:///lib/", nullptr},
        {"http://user@cdn.example/", nullptr},
        {"http://cdn.example/a b/", nullptr},
        {"http://cdn.example/?x=1", nullptr},
        {"ftp://cdn.example/", nullptr},
        {"cdn.example/lib/", nullptr},
    };
    for (const auto& row : table) {
        const auto base = normaliseMediaBase(row.given);
        // value_or() turns a refusal into readable text, so a failing row prints "(refused)"
        // instead of reading an empty optional.
        if (row.base)
            EXPECT_EQ(base.value_or("(refused)"), row.base) << row.given;
        else
            EXPECT_FALSE(base) << row.given;
    }
}

// Gives the first path that exists, or an empty one, which the test below treats as a failure, not
// as a reason to skip.
std::string nginxPath()
{
    for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
        if (fs::exists(p))
            return p;
    return {};
}

TEST(MediaOnNginx, ServesTheLibraryAtTheAddressesTheServiceHandsOut)
{
    const std::string nginx = nginxPath();
    ASSERT_FALSE(nginx.empty()) << "nginx is installed by scripts/setup (nginx-light)";
    TempDir dir;
    // Opens the temporary folder to group and others, so that an nginx running as another user can
    // still reach the library.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const fs::path root = dir.path() / "library";
    std::string audio;
    // Neighbouring bytes differ, so a range that starts one byte off is noticed: byte 0 is 0x00
    // and byte 1 is 7919 & 0xff, or 0xEF.
    for (int i = 0; i < 50000; ++i)
        audio += static_cast<char>((i * 7919) & 0xff);
    writeFile(root / "Jazz Lounge" / "01 Brass & Rain.mp3", audio);
    // The space ends the last hex escape; without it the following "a" would be read as another
    // hex digit.
    writeFile(root / "Jazz Lounge" / "cover.jpg", "\xff\xd8\xff\xe0 a cover");
    writeFile(root / "Jazz Lounge" / "notes.txt", "not media");
    writeFile(root / "Jazz Lounge" / ".hidden.mp3", audio);
    fs::create_symlink("/etc/passwd", root / "Jazz Lounge" / "escape.mp3");
    const fs::path run = dir.path() / "run";
    fs::create_directories(run);

    const int port = velkari::test::freeLoopbackPort(SOCK_STREAM);
    const fs::path conf = dir.path() / "nginx.conf";
    // The script's output becomes the configuration. Paths are quoted for the shell, and
    // VELKARI_SOURCE_DIR must be a string literal to join its neighbours.
    const std::string make = "VELKARI_NGINX_RUNTIME='" + run.string() +
                             "' '" VELKARI_SOURCE_DIR "/server/nginx-media-config' '" +
                             root.string() + "' " + std::to_string(port) + " 127.0.0.1 > '" +
                             conf.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Without daemon and master process, nginx stays the very process that was started, so the
    // signal at the end reaches it.
    velkari::test::ChildProcess server(
        {nginx, "-p", run.string(), "-c", conf.string(), "-g", "daemon off; master_process off;"},
        {});
    httplib::Client http("127.0.0.1", port);
    // Any HTTP response will do, even an error status: it shows that nginx accepts connections.
    ASSERT_TRUE(velkari::test::eventually([&] { return bool(http.Get("/")); }))
        << "nginx did not start";

    Library lib = libraryAt(fs::canonical(root));
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    const MediaAddresses media("http://127.0.0.1:1/", base);
    const LibraryTrack& t = lib.tracks.at(7);
    // Keeps the base's final slash as the start of the path. With port 8080 the base has 22
    // characters, so the cut is at 21.
    const std::string stream = media.trackStream(lib, t).substr(base.size() - 1);

    auto whole = http.Get(stream);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "audio/mpeg");
    EXPECT_EQ(whole->body, audio);
    // Both ends of a range count, so 1000-1999 is 1000 bytes.
    auto part = http.Get(stream, {{"Range", "bytes=1000-1999"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, audio.substr(1000, 1000));

    auto cover = http.Get(media.trackCover(lib, t).substr(base.size() - 1 - 7));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->status, 200);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/jpeg");

    // A file that is not media, a hidden one, a link leading out of the library and a folder
    // listing.
    for (const char* refused : {"/Jazz%20Lounge/notes.txt", "/Jazz%20Lounge/.hidden.mp3",
                                "/Jazz%20Lounge/escape.mp3", "/Jazz%20Lounge/"}) {
        auto r = http.Get(refused);
        ASSERT_TRUE(r) << refused;
        EXPECT_GE(r->status, 403) << refused;
        // Also makes sure that the answer to the link does not begin like the password file it
        // points to.
        EXPECT_NE(r->body.find("root:"), 0u) << refused;
    }
    server.kill(SIGTERM);
}

} // namespace
} // namespace velkari::server
