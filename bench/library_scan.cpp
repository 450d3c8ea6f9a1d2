// velkari-bench-library: the service's library scan over a library of tagged files
// as people keep them today (ID3v2.3 UTF-16 with an embedded cover, ID3v2.4 UTF-8,
// ID3v1 only), and the datagram loop while the scan thread reads it again.
//   velkari-bench-library [files] [seconds] [folder]
// Prints the seconds and the peak memory of a first scan, of a rescan with nothing
// changed and of one with every file changed, then the time from a chosen track to
// its stream address (median, 99th percentile) for a player on loopback, first with
// the library at rest and then while every file changes and rescans follow each
// other for the given seconds. With a folder, the library is made there and kept
// (to scan it with another build).
#include "library.h"
#include "protocol/connectionmessages.h"
#include "protocol/requests.h"
#include "protocol/trackmessages.h"
#include "server.h"
#include "server/scriptedplayer.h"
#include "store.h"
#include "support/jpegwriter.h"
#include "support/tagfixtures.h"

#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace velkari;
using namespace velkari::server;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point t)
{
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

// Takes the first line that starts with field, so the colon belongs in the name. atol skips the
// blanks after it and stops before the unit: "VmRSS:   5120 kB" gives 5120. A missing line gives
// 0.
long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// The peak resident size starts again from the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// i % 5 picks the form: 0 and 1 get ID3v2.3 with the cover, 2 and 3 ID3v2.4 without one, 4 only
// ID3v1. 2000 files are thus 800, 800 and 400. The paths come back in index order, which
// loopFigures() relies on for its even sample.
std::vector<fs::path> makeLibrary(const fs::path& root, int files)
{
    QImage art(500, 500, QImage::Format_RGB32);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            art.setPixel(x, y, qRgb(x / 2, y / 2, (x ^ y) & 255));
    const std::vector<uint8_t> jpeg = velkari::test::writeJpeg(art, {80});
    const std::string cover(jpeg.begin(), jpeg.end());
    const std::string audio(4096, '\xAB');
    std::vector<fs::path> made;
    for (int i = 0; i < files; ++i) {
        // 250 tracks to a station: the player's track table holds 256.
        const fs::path dir =
            root / ("Station " + std::to_string(i / 250)) / ("Album " + std::to_string(i / 12));
        fs::create_directories(dir);
        // File 1234 becomes "Station 4/Album 102/11 track 1234.mp3".
        const fs::path file =
            dir / (std::to_string(i % 12 + 1) + " track " + std::to_string(i) + ".mp3");
        const velkari::test::TagFields fields{"Caf\xC3\xA9 song " + std::to_string(i),
                                              "Artist \xE2\x99\xAA " + std::to_string(i / 40),
                                              "Album " + std::to_string(i / 12),
                                              "2004",
                                              "",
                                              "Jazz",
                                              std::to_string(i % 12 + 1) + "/12"};
        // The temporary stream closes at the end of this statement, so the audio is written out
        // before writeId3v2Tag() works on the file. An ID3v1 block belongs at the very end of a
        // file, hence after the audio.
        std::ofstream(file, std::ios::binary)
            << audio << (i % 5 == 4 ? velkari::test::id3v1Block(fields) : std::string());
        bool ok = true;
        if (i % 5 < 2)
            ok = velkari::test::writeId3v2Tag(file.string(), fields,
                                              velkari::test::Id3v2Form::V23Utf16, cover);
        else if (i % 5 < 4)
            ok = velkari::test::writeId3v2Tag(file.string(), fields,
                                              velkari::test::Id3v2Form::V24Utf8);
        if (!ok) {
            std::fprintf(stderr, "cannot tag %s\n", file.c_str());
            std::exit(1);
        }
        made.push_back(file);
    }
    return made;
}

// Only the modification times change, not the contents. Adding round seconds keeps rounds apart
// even where times are compared in whole seconds: rounds 2 and 3 set 100 ms apart differ by 1.1 s.
void touchAll(const std::vector<fs::path>& files, int round)
{
    const auto t = fs::file_time_type::clock::now() + std::chrono::seconds(round);
    std::error_code ec;
    for (const fs::path& f : files)
        fs::last_write_time(f, t, ec);
}

// The three scans share one store and scanner, and their order matters: the first fills the store,
// the second meets the same files again, and the third runs after the files were given new times.
void scanFigures(const fs::path& root, const fs::path& work, const std::vector<fs::path>& files)
{
    std::string error;
    auto store = Store::open((work / "scan.db").string(), error);
    if (!store) {
        std::fprintf(stderr, "store: %s\n", error.c_str());
        std::exit(1);
    }
    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;
    auto measure = [&](const char* what) {
        // Read before the peak is reset, so the printed pair shows how far this scan alone rose
        // above what was already resident.
        const long before = statusKiB("VmRSS:");
        resetPeak();
        const auto start = SteadyClock::now();
        auto lib = scanner.scan(warnings);
        const double s = secondsSince(start);
        std::size_t covers = 0;
        for (const auto& [id, t] : lib->tracks)
            covers += t.coverImage != nullptr;
        std::printf("%-34s %6.2f s  peak %6ld KiB (%ld KiB before)  %zu tracks, %zu covers "
                    "made from tags\n",
                    what, s, statusKiB("VmHWM:"), before, lib->tracks.size(), covers);
    };
    measure("first scan");
    measure("rescan, nothing changed");
    touchAll(files, 1);
    measure("rescan, every file changed");
}

// v is a copy, so sorting leaves the caller's order alone. With 10 values q = 0.5 picks index 5,
// 0.99 index 9, and 1.0 would be index 10 but is held to 9, the largest.
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

void loopFigures(const fs::path& root, const fs::path& work, const std::vector<fs::path>& files,
                 int seconds)
{
    Options o;
    o.library = root.string();
    o.database = (work / "server.db").string();
    o.address = o.httpAddress = o.publicHost = "127.0.0.1";
    // Port 0 lets the system pick a free one, so the benchmark can run beside a live server;
    // udpPort() tells which it got.
    o.port = o.httpPort = 0;
    o.hashCost = HashCost::Minimum;
    o.rescanSeconds = 0;
    VelkariServer server(o, [](const std::string&) {});
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        std::exit(1);
    }
    velkari::server::test::ScriptedPlayer player;
    if (!player.connect(static_cast<uint16_t>(server.udpPort()))) {
        std::fprintf(stderr, "cannot open the player's socket\n");
        std::exit(1);
    }
    CLoginMsg::Values login;
    login.connectionNumber = 1;
    login.stationCode = "stat";
    player.send(CLoginMsg(login));
    player.next();
    player.send(CRegisterMsg({0, "", "bench", "pw", "b@example.org", "DSL", "", "", "1"}));
    if (!player.waitFor(7)) {
        std::fprintf(stderr, "no station from the server\n");
        std::exit(1);
    }
    std::vector<int32_t> ids;
    // A step of 7 shares no factor with the 5 tag forms, so files 0, 7, 14, 21 and 28 cover forms
    // 0, 2, 4, 1 and 3. Files the store does not know are passed over.
    for (std::size_t i = 0; i < files.size(); i += 7)
        if (auto id = server.store().trackId(fs::relative(files[i], root).generic_string()))
            ids.push_back(*id);

    // One choice is outstanding at a time: the next goes out when the last has its address. A slow
    // server therefore yields fewer samples, not a queue.
    auto choose = [&](double forSeconds) {
        std::vector<double> ms;
        const auto until = SteadyClock::now() + std::chrono::duration<double>(forSeconds);
        for (std::size_t n = 0; SteadyClock::now() < until; ++n) {
            const auto start = SteadyClock::now();
            player.send(CTrackChosenMsg(ids[n % ids.size()]));
            for (;;) {
                // Other messages are read and dropped until the stream address comes. The 5 s
                // limit is for each message, not for the whole choice.
                auto m = player.next(std::chrono::seconds(5));
                if (!m) {
                    std::fprintf(stderr, "no stream address within 5 s\n");
                    std::exit(1);
                }
                if (m->as<CPlayStreamMsg>())
                    break;
            }
            ms.push_back(secondsSince(start) * 1000);
        }
        return ms;
    };
    auto report = [](const char* what, const std::vector<double>& ms) {
        std::printf("%-34s median %.2f ms, p99 %.2f ms, max %.2f ms (%zu choices)\n", what,
                    percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0), ms.size());
    };
    report("chosen track to stream, at rest", choose(std::min(seconds, 5)));

    std::atomic<bool> stop{false};
    // Rounds start at 2 because scanFigures() used 1. The thread uses server, files and stop by
    // reference, so it is joined before the server stops.
    std::thread changes([&] {
        for (int round = 2; !stop; ++round) {
            touchAll(files, round);
            server.requestRescan();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto during = choose(seconds);
    stop = true;
    changes.join();
    report("chosen track to stream, rescanning", during);
    server.stop();
}

} // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    if (files <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: velkari-bench-library [files] [seconds] [folder]\n");
        return 2;
    }
    char pattern[] = "/tmp/velkari-bench-library-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    // The default library lies inside work and goes with it at the end; a folder given elsewhere
    // stays.
    const fs::path root = argc > 3 ? fs::path(argv[3]) : work / "lib";
    const auto made = SteadyClock::now();
    const std::vector<fs::path> tracks = makeLibrary(root, files);
    std::printf("library                            %d files made in %.1f s\n", files,
                secondsSince(made));
    // Each part opens its own database, so the server does not start from what the scans here
    // stored.
    scanFigures(root, work, tracks);
    loopFigures(root, work, tracks, seconds);
    fs::remove_all(work);
    return 0;
}
