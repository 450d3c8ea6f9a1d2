// A library folder made from the input: its first line names a station folder, its
// second a track file in it, the rest is that station's station.ini. Scanned twice
// (the second time from the scanner's cache), every station must have a code the
// player can use and a printable name, every track a title and an artist.
#include "library.h"
#include "store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One private folder for the process, emptied for every input.
const fs::path& scratch()
{
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "velkari-fuzz-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made)
            std::abort();
        return fs::path(made);
    }();
    return dir;
}

// A name the folder can hold: no separators, not "." or "..", not empty.
std::string pathPart(std::string s, const char* fallback)
{
    for (char& c : s)
        if (c == '/' || c == '\0')
            c = '_';
    if (s.empty() || s == "." || s == ".." || s.size() > 200)
        return fallback;
    return s;
}

void check(const velkari::server::Library& lib)
{
    for (const auto& st : lib.stations) {
        if (st.code.empty() || st.code.size() > 4 || st.code == "mysn" || st.code == "plik" ||
            st.name.size() > 32)
            std::abort();
        for (unsigned char c : st.name + st.description)
            if (c < 32)
                std::abort();
        for (int32_t id : st.trackIds) {
            const velkari::server::LibraryTrack* t = lib.track(id);
            if (!t || t->title.empty() || t->artist.empty() || t->stationCode != st.code)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velkari::server;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t a = input.find('\n');
    const std::size_t b = a == std::string::npos ? a : input.find('\n', a + 1);
    const std::string folder = pathPart(input.substr(0, a), "Station");
    const std::string track =
        pathPart(a == std::string::npos ? "" : input.substr(a + 1, b - a - 1), "t.mp3");
    const std::string ini = b == std::string::npos ? "" : input.substr(b + 1);

    const fs::path root = scratch() / "lib";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / folder, ec);
    fs::create_directories(root / "Plik", ec); // a second station wanting a taken code
    std::ofstream(root / folder / "station.ini", std::ios::binary) << ini;
    std::ofstream(root / folder / track, std::ios::binary) << "no tag here";
    std::ofstream(root / "Plik" / "x.mp3", std::ios::binary) << "x";

    // One store for the process: ids only grow, as they do across real rescans.
    static std::unique_ptr<Store> store = [] {
        std::string error;
        return Store::open(":memory:", error);
    }();
    if (!store)
        std::abort();
    LibraryScanner scanner(root, *store);
    std::vector<std::string> warnings;
    check(*scanner.scan(warnings));
    check(*scanner.scan(warnings));
    return 0;
}
