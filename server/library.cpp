/*
 * Turns a folder tree into a Library: stations first, then banners and spots. Each scan() builds a
 * new Library, while what it learned about a track file (texts, ids, cover) passes to the next
 * scan through m_tags, so an unchanged file needs no store query and rarely a tag read. Folders
 * and files are taken in sorted order, which decides who gets a contested station code. Files must
 * lie inside the resolved root to be used.
 */
#include "library.h"

#include "coverpicture.h"
#include "texts.h"

#include "tags.h"
#include "wire.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

namespace velkari::server {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(std::string_view s)
{
    // The carriage return goes too, so files with Windows line ends give the same keys and values.
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

// key = value lines; '#' starts a comment line.
std::map<std::string, std::string> readIni(const fs::path& file)
{
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        std::size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        // The first '=' splits the line: "Name = A = B" gives key "name" and value "A = B". Keys
        // are lower-cased, so lookups must be too; a repeated key keeps its last value.
        out[lower(trim(t.substr(0, eq)))] = trim(t.substr(eq + 1));
    }
    return out;
}

// Printable single-byte text only: control characters would break the panel.
// UTF-8 (a name in another code page is taken as Latin-1) without control
// characters, at most max bytes.
std::string printable(const std::string& text, std::size_t max)
{
    std::string s = validUtf8(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return utf8Prefix(s, max);
}

bool isMp3(const fs::path& p)
{
    const std::string ext = lower(p.extension().string());
    return ext == ".mp3" || ext == ".mp2" || ext == ".mpg" || ext == ".mp1";
}

std::optional<int> parseInt(const std::string& s)
{
    try {
        std::size_t used = 0;
        int v = std::stoi(s, &used);
        // stoi stops at the first character it cannot use, so "12x" would pass as 12 without this
        // test. Text without digits and numbers out of range throw, and also end as nullopt.
        if (used != s.size())
            return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// True when p, every symlink on the way followed, lies inside root (resolved):
// a link out of the library is neither read nor served.
bool inside(const fs::path& root, const fs::path& p)
{
    std::error_code ec;
    const fs::path real = fs::canonical(p, ec);
    if (ec)
        return false;
    // Compares path components, not characters: with root /music, /music2/a.mp3 differs at the
    // second component and is refused, while /music/x/a.mp3 uses up all of root. A path that does
    // not exist was already refused above.
    auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return r == root.end();
}

bool regularInside(const fs::path& root, const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec) && inside(root, p);
}

fs::path findCover(const fs::path& root, const fs::path& track, const fs::path& stationDir)
{
    // The nearer folder wins over the better name: a folder.jpg beside the track beats a cover.jpg
    // in the station folder.
    fs::path same = track;
    same.replace_extension(".jpg");
    if (regularInside(root, same))
        return same;
    for (const fs::path& dir : {track.parent_path(), stationDir})
        for (const char* name : {"cover.jpg", "folder.jpg"})
            if (regularInside(root, dir / name))
                return dir / name;
    return {};
}

std::vector<fs::path> sortedEntries(const fs::path& dir, std::vector<std::string>& warnings)
{
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        warnings.push_back("cannot read " + dir.string() + ": " + ec.message());
        return out;
    }
    for (const fs::directory_entry& e : it)
        out.push_back(e.path());
    // Directory order is unspecified; sorting keeps station order and the numbering of clashing
    // codes steady from scan to scan.
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<const std::string> embeddedCover(const std::string& picture, const fs::path& file,
                                                 std::vector<std::string>& warnings)
{
    if (picture.empty())
        return nullptr;
    std::string why;
    std::string cover = playerCover(picture, &why);
    // scan() remembers the null, so neither the attempt nor the warning is repeated while the file
    // stays unchanged.
    if (cover.empty()) {
        warnings.push_back(file.string() + ": its tag's picture gives no cover: " + why);
        return nullptr;
    }
    return std::make_shared<const std::string>(std::move(cover));
}

void checkPictureSize(const fs::path& picture, std::vector<std::string>& warnings)
{
    std::error_code ec;
    auto size = fs::file_size(picture, ec);
    if (!ec && size > kMaxPictureBytes)
        warnings.push_back(picture.string() + " is " + std::to_string(size) +
                           " bytes; the player reads only the first " +
                           std::to_string(kMaxPictureBytes));
}

} // namespace

const LibraryTrack* Library::track(int32_t id) const
{
    // The pointer leads into this Library's own map, so the Library must outlive its use.
    auto it = tracks.find(id);
    return it == tracks.end() ? nullptr : &it->second;
}

const LibraryStation* Library::station(std::string_view code) const
{
    for (const LibraryStation& s : stations)
        if (s.code == code)
            return &s;
    return nullptr;
}

const LibraryBanner* Library::banner(int32_t id) const
{
    for (const LibraryBanner& b : banners)
        if (b.id == id)
            return &b;
    return nullptr;
}

const LibrarySpot* Library::spot(int32_t id) const
{
    for (const LibrarySpot& s : spots)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool isLibraryFile(const fs::path& file)
{
    const std::string ext = lower(file.extension().string());
    return isMp3(file) || ext == ".jpg" || ext == ".ini";
}

std::string codeFromFolderName(std::string_view folder)
{
    std::string code;
    for (char c : folder) {
        // Other characters are skipped, not counted: "The Blue Hour" gives "theb". Short names
        // give short codes.
        if (std::isalnum(static_cast<unsigned char>(c)))
            code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (code.size() == 4)
            break;
    }
    if (code.empty())
        code = "stn";
    if (code == "mysn" || code == "plik")
        code[3] = '0';
    return code;
}

LibraryScanner::LibraryScanner(fs::path root, Store& store)
    : m_root(std::move(root)), m_store(store)
{
}

std::shared_ptr<const Library> LibraryScanner::scan(std::vector<std::string>& warnings)
{
    auto lib = std::make_shared<Library>();
    {
        std::error_code ec;
        lib->root = fs::canonical(m_root, ec);
        if (ec) {
            // Returning here leaves m_tags as it was, so a root that is unreachable for a while
            // does not cost the cached tags.
            warnings.push_back("cannot read " + m_root.string() + ": " + ec.message());
            return lib;
        }
    }
    const fs::path& root = lib->root;
    // The player's own codes count as taken from the start, also when a station.ini asks for one.
    std::set<std::string> codes = {"mysn", "plik"};
    std::map<fs::path, Cached> seen;

    for (const fs::path& dir : sortedEntries(m_root, warnings)) {
        std::error_code ec;
        const std::string folder = dir.filename().string();
        if (!fs::is_directory(dir, ec) || folder.empty() || folder[0] == '_' || folder[0] == '.')
            continue;
        if (!inside(root, dir)) {
            warnings.push_back(dir.string() + " leads out of the library; left out");
            continue;
        }
        auto ini = regularInside(root, dir / "station.ini") ? readIni(dir / "station.ini")
                                                            : std::map<std::string, std::string>{};

        LibraryStation st;
        std::string code = ini.count("code") ? lower(ini["code"]) : codeFromFolderName(folder);
        code = code.substr(0, 4);
        if (code.empty() || codes.count(code)) {
            // An empty or taken code is replaced by up to three characters from the folder name
            // and a digit: a second "jazz" in folder Jazz_Late tries "jaz1", then "jaz2", up to
            // "jaz9". If all are taken, the last try is still in codes and the station is left
            // out.
            std::string base = codeFromFolderName(folder).substr(0, 3);
            for (char d = '1'; d <= '9' && (code.empty() || codes.count(code)); ++d)
                code = base + d;
            if (codes.count(code)) {
                warnings.push_back("no free station code for " + dir.string());
                continue;
            }
        }
        codes.insert(code);
        st.code = code;
        std::string name = ini.count("name") ? ini["name"] : folder;
        std::replace(name.begin(), name.end(), '_', ' ');
        st.name = printable(name, 32);
        st.description = printable(ini.count("description") ? ini["description"] : "", 200);
        // "300" becomes 255; a negative number or text that is no number becomes 0.
        if (ini.count("norepeat"))
            st.noRepeatWindow =
                static_cast<int16_t>(std::clamp(parseInt(ini["norepeat"]).value_or(0), 0, 255));

        std::vector<fs::path> files;
        // By default the iterator does not enter linked folders, but a linked file counts as
        // regular when its target is, so inside() must check where it leads.
        for (auto it = fs::recursive_directory_iterator(
                 dir, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && isMp3(it->path()) && inside(root, it->path()))
                files.push_back(it->path());
        std::sort(files.begin(), files.end());

        for (const fs::path& file : files) {
            if (st.trackIds.size() >= static_cast<std::size_t>(kMaxTrackRecords)) {
                warnings.push_back(st.code + ": more than 256 tracks; the rest are left out");
                break;
            }
            Cached c;
            c.size = fs::file_size(file, ec);
            c.mtime = fs::last_write_time(file, ec);
            std::optional<std::string> picture; // the tag's, when it was read just now
            auto old = m_tags.find(file);
            // Equal size and time mean unchanged: texts, ids and any cover made earlier are
            // reused. Size alone would miss an edit that keeps the length.
            if (old != m_tags.end() && old->second.size == c.size && old->second.mtime == c.mtime) {
                c = old->second;
            } else {
                Tags tags = readTags(file);
                c.trackNumber = tags.trackNumber;
                picture = std::move(tags.picture);
                c.title = printable(tags.title.empty() ? file.stem().string() : tags.title, 120);
                c.artist = printable(tags.artist.empty() ? "Unknown artist" : tags.artist, 120);
                c.album = printable(tags.album, 120);
                const std::string rel = fs::relative(file, m_root, ec).generic_string();
                auto id = m_store.trackId(rel);
                auto artist = m_store.artistId(c.artist);
                // The artist is part of the key, so two artists' albums of the same title are
                // asked for separately. The newline cannot occur in either part, as printable()
                // turned control characters into spaces. No album means id 0 without asking.
                auto album = c.album.empty() ? Fetched<int32_t>(0)
                                             : m_store.albumId(c.artist + "\n" + c.album);
                // Left out of this scan, not given another artist: the next scan asks again.
                if (id.failed() || artist.failed() || album.failed()) {
                    warnings.push_back("the store cannot give " + rel + " its ids now; left out");
                    // Skipped before seen is filled: a cached entry would keep the next scan from
                    // asking.
                    continue;
                }
                // The store answered but gave no id. A track needs one as its key in lib->tracks,
                // whereas an artist or album without one falls back to 0.
                if (!id) {
                    warnings.push_back("no track id left for " + rel);
                    continue;
                }
                c.trackId = *id;
                c.artistId = static_cast<int16_t>(artist.value_or(0));
                c.albumId = static_cast<int16_t>(album.value_or(0));
            }
            LibraryTrack t;
            t.cover = findCover(root, file, dir);
            // picture is set only when the tag was read in this pass; for a file taken from the
            // cache the tag has to be read again.
            if (t.cover.empty()) {
                // Made once per file version: again only when a picture file that
                // stood in for it has gone.
                if (!c.embeddedCover)
                    c.embeddedCover =
                        embeddedCover(picture ? *picture : readTags(file).picture, file, warnings);
                t.coverImage = *c.embeddedCover;
            }
            // Stored after the cover step, so that a cover made just now is kept too.
            seen[file] = c;

            t.id = c.trackId;
            t.title = c.title;
            t.artist = c.artist;
            t.album = c.album;
            t.artistId = c.artistId;
            t.albumId = c.albumId;
            t.trackNumber = c.trackNumber;
            t.file = file;
            if (!t.cover.empty())
                checkPictureSize(t.cover, warnings);
            // "rating Live/Song.mp3 = 20" was read as key "rating live/song.mp3" and gives 15
            // after clamping; a value that is no number gives the default. Looked up outside the
            // cache, so an edited station.ini takes effect on unchanged tracks.
            const std::string inStation = fs::relative(file, dir, ec).generic_string();
            auto r = ini.find("rating " + lower(inStation));
            if (r != ini.end())
                t.producerRating =
                    std::clamp(parseInt(r->second).value_or(kDefaultProducerRating), 0, 15);
            t.stationCode = st.code;
            lib->artists[t.artistId] = t.artist;
            st.trackIds.push_back(t.id);
            // The assignment empties t, so whatever reads its texts must stay above.
            lib->tracks[t.id] = std::move(t);
        }
        lib->stations.push_back(std::move(st));
    }

    std::error_code ec;
    // The folder is optional, and sortedEntries() would report a missing one as a warning.
    const bool haveBanners = fs::is_directory(m_root / "_banners", ec);
    for (const fs::path& file :
         haveBanners ? sortedEntries(m_root / "_banners", warnings) : std::vector<fs::path>{}) {
        // The _banners folder itself is not tested, but each file's full path is resolved, so a
        // folder linked from outside the library adds nothing.
        if (lower(file.extension().string()) != ".jpg" || !regularInside(root, file))
            continue;
        const std::string rel = fs::relative(file, m_root).generic_string();
        auto id = m_store.bannerId(rel);
        if (!id)
            continue;
        checkPictureSize(file, warnings);
        fs::path iniPath = file;
        iniPath.replace_extension(".ini");
        auto ini =
            regularInside(root, iniPath) ? readIni(iniPath) : std::map<std::string, std::string>{};
        std::string link = ini.count("link") ? ini["link"] : "";
        // Only web addresses go to the player's browser.
        if (!link.empty() && link.rfind("http://", 0) != 0 && link.rfind("https://", 0) != 0) {
            warnings.push_back(iniPath.string() + ": link is not an http address; ignored");
            // The banner itself stays, with the service's own sponsor page behind it.
            link.clear();
        }
        lib->banners.push_back(
            LibraryBanner{static_cast<int16_t>(*id), file, printable(link, 400)});
    }

    if (fs::is_directory(m_root / "_spots", ec)) {
        for (const fs::path& file : sortedEntries(m_root / "_spots", warnings)) {
            if (!isMp3(file) || !regularInside(root, file))
                continue;
            auto id = m_store.spotId(fs::relative(file, m_root).generic_string());
            // As with banners, a file without an id is passed over without a warning.
            if (!id)
                continue;
            fs::path picture = file;
            picture.replace_extension(".jpg");
            if (!regularInside(root, picture))
                picture.clear();
            else
                checkPictureSize(picture, warnings);
            lib->spots.push_back(LibrarySpot{*id, file, picture});
        }
    }

    // Files not kept in this scan drop out with the old map, so the cache does not grow with
    // deleted files. No lock guards the map: scans of one scanner must not overlap.
    m_tags.swap(seen);
    return lib;
}

} // namespace velkari::server
