/*
 * Answers web requests with pages about the stations and with the library's media files.
 * parseTarget() splits and decodes the address, WebRoutes::answer() picks a route by its path, and
 * the route returns a WebReply with a body, an opened file and the span to send, or a function to
 * run later. Media files are found by number in the library and go through file(), which checks
 * the type, opens the file with openInside() and applies parseRange(). Pages are put together by
 * htmlReply() from the library, the facts() snapshot and, for reviews, a read of the store.
 */
#include "webroutes.h"

#include "reportwriter.h"

#include "html.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace velkari::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

const char* const kNotNow = "The service cannot reach its records just now; try again in a "
                            "moment.";

// A count the store gave (none counted is 0), or a dash when it could not answer.
std::string counted(const Fetched<std::map<int32_t, int64_t>>& counts, int32_t id)
{
    if (counts.failed())
        return "&ndash;";
    const auto it = counts->find(id);
    return std::to_string(it == counts->end() ? 0 : it->second);
}

std::string e(std::string_view text)
{
    return escapeText(text);
}

std::string page(const std::string& title, const std::string& body)
{
    // The title is escaped here, so callers pass it raw; the body goes in as it is, so callers run
    // the texts in it through e() first.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + e(title) +
           "</title><style>body{font-family:sans-serif;background:#20242a;color:#e8e8e8;"
           "margin:2em auto;max-width:46em}a{color:#8cc8ff}h1{color:#ffd36b}"
           "table{border-collapse:collapse}td,th{padding:2px 10px;text-align:left}"
           ".note{color:#a0a8b0}</style></head><body><p><a href=\"/\">Velkari</a></p><h1>" +
           e(title) + "</h1>\n" + body + "</body></html>\n";
}

WebReply htmlReply(int status, const std::string& title, const std::string& body)
{
    WebReply r;
    r.status = status;
    r.type = kHtml;
    r.body = page(title, body);
    return r;
}

WebReply notFound(const std::string& what)
{
    return htmlReply(404, "Not found", "<p>" + e(what) + "</p>");
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Both cases count alike: 'F' becomes 'f', and 'f' - 'a' + 10 is 15. The -1 tells decode()
    // that the character is no hex digit.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A malformed escape stays as it is; a decoded NUL makes the whole target unusable.
std::optional<std::string> decode(std::string_view s, bool plusIsSpace)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Two more characters are needed, so "%4" at the end stays as text. "%41" gives 4 * 16 + 1
        // = 65, an 'A', and i skips both digits. The result is not decoded again: "%2541" becomes
        // "%41".
        if (c == '%' && i + 2 < s.size()) {
            const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi * 16 + lo);
                i += 2;
            }
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        if (c == '\0')
            return std::nullopt;
        out.push_back(c);
    }
    return out;
}

// A number from the query; null when absent or not a whole number in range.
std::optional<int32_t> intParam(const WebTarget& t, const char* name)
{
    auto it = t.params.find(name);
    if (it == t.params.end())
        return std::nullopt;
    const std::string& v = it->second;
    // Eleven characters is the length of "-2147483648". The cap also keeps n far from overflowing
    // a long long, so the range test at the end is exact: 2147483648 gets that far and is refused
    // there.
    if (v.empty() || v.size() > 11)
        return std::nullopt;
    std::size_t i = v[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and would otherwise count as 0.
    if (i == v.size())
        return std::nullopt;
    long long n = 0;
    for (; i < v.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(v[i])))
            return std::nullopt;
        n = n * 10 + (v[i] - '0');
    }
    if (v[0] == '-')
        n = -n;
    if (n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(n);
}

std::string param(const WebTarget& t, const char* name)
{
    // An absent parameter and an empty one both give an empty text.
    auto it = t.params.find(name);
    return it == t.params.end() ? std::string() : it->second;
}

// "/covers/<1-6 digits>.jpg" and the like: the number, or null.
std::optional<int32_t> numberedPicture(std::string_view path, std::string_view folder)
{
    if (path.substr(0, folder.size()) != folder)
        return std::nullopt;
    path.remove_prefix(folder.size());
    constexpr std::string_view suffix = ".jpg";
    // A bare ".jpg" is refused here, as it leaves no room for a number.
    if (path.size() <= suffix.size() || path.substr(path.size() - suffix.size()) != suffix)
        return std::nullopt;
    path.remove_suffix(suffix.size());
    // Six digits reach 999999 at most, so the sum below fits an int32_t. Leading zeros are
    // allowed: "007" is 7.
    if (path.empty() || path.size() > 6 || !std::all_of(path.begin(), path.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    int32_t n = 0;
    for (char c : path)
        n = n * 10 + (c - '0');
    return n;
}

std::string stars(int rating)
{
    // Clamped before the cast, as a negative rating turned into a size_t would ask for an enormous
    // string.
    return std::string(static_cast<std::size_t>(std::clamp(rating, 0, 5)), '*');
}

std::string dateText(int64_t t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    char buf[32];
    std::tm tm{};
    // UTC, so 0 gives 1970-01-01 whatever the server's time zone. gmtime_r fills the local tm and
    // not a buffer shared between threads.
    gmtime_r(&tt, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

std::optional<uint64_t> parseNumber(std::string_view s)
{
    // Nineteen digits reach 9999999999999999999, still below 2^64, so the sum cannot wrap; a
    // longer number counts as malformed.
    if (s.empty() || s.size() > 19)
        return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<WebTarget> parseTarget(std::string_view target)
{
    if (target.empty() || target[0] != '/')
        return std::nullopt;
    // The target is cut at '?', '&' and '=' before anything is decoded, so an escaped "%26" stays
    // part of its value. "/start.html?store=3&stn=a+b" gives the path "/start.html", store "3" and
    // stn "a b".
    const std::size_t q = target.find('?');
    WebTarget out;
    // In the path a '+' stays a plus; only the query reads it as a space.
    auto path = decode(target.substr(0, q), false);
    if (!path)
        return std::nullopt;
    out.path = std::move(*path);
    if (q == std::string_view::npos)
        return out;
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Doubled, leading or trailing '&' signs leave empty pairs, which are passed over.
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        auto key = decode(pair.substr(0, eq), true);
        // A key without '=' gets an empty value.
        auto value =
            decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (!key || !value)
            return std::nullopt;
        out.params.emplace(std::move(*key), std::move(*value));
    }
    return out;
}

std::optional<ByteSpan> parseRange(std::string_view header, uint64_t size)
{
    // There are three outcomes: the whole file when the header is absent or not understood, a
    // partial span when it can be met, and null when it is well formed but asks for nothing the
    // file has, which file() answers with 416.
    const ByteSpan whole{0, size, false};
    header = trimmed(header);
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit)
        return whole;
    const std::string_view spec = trimmed(header.substr(unit.size()));
    const std::size_t dash = spec.find('-');
    // Several ranges in one header are not served apart; such a request gets the whole file.
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos)
        return whole;
    const std::string_view a = trimmed(spec.substr(0, dash)), b = trimmed(spec.substr(dash + 1));
    if (a.empty()) {
        // The last b bytes.
        auto n = parseNumber(b);
        // With a size of 1000, "bytes=-200" gives offset 800 and length 200, and "bytes=-5000" is
        // cut to all 1000 bytes, still marked partial. "bytes=-" has no number on either side and
        // gets the whole file.
        if (!n)
            return whole;
        if (*n == 0 || size == 0)
            return std::nullopt;
        const uint64_t len = std::min(*n, size);
        return ByteSpan{size - len, len, true};
    }
    auto first = parseNumber(a);
    if (!first)
        return whole;
    // The last index is size - 1. An empty file takes 0 here, as the unsigned subtraction would
    // wrap, and is refused by the test of *first against size.
    uint64_t last = size == 0 ? 0 : size - 1;
    if (!b.empty()) {
        auto l = parseNumber(b);
        // An end before the start, as in "bytes=500-100", makes the header invalid, so it is
        // ignored and the whole file is sent.
        if (!l || *l < *first)
            return whole;
        last = std::min(*l, last);
    }
    // Past this test last is at least *first, so the length is 1 or more: with size 1000,
    // "bytes=900-2000" gives last 999 and length 100, while "bytes=1000-" is refused.
    if (*first >= size)
        return std::nullopt;
    return ByteSpan{*first, last - *first + 1, true};
}

std::optional<std::string_view> servedType(const fs::path& file)
{
    // The extension alone decides, in upper or lower case; the content is not looked at. Without a
    // type file() answers 404, even for a file the library lists.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".mp3" || ext == ".mp2" || ext == ".mp1" || ext == ".mpg")
        return "audio/mpeg";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".gif")
        return "image/gif";
    return std::nullopt;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test a handle assigned to itself would close the descriptor it is about to
    // keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Ownership moves with release(), so the descriptor is closed by one handle and not by
        // both.
        m_fd = other.release();
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle openInside(const fs::path& root, const fs::path& file, uint64_t& size)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the S_ISREG test
    // below then refuses the pipe. fstat asks about the descriptor and not the path, so type and
    // size are those of the file that was opened.
    FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st
    {
    };
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Where the opened file really is: a symlink swapped in after the scan is
    // judged by its target too.
    std::error_code ec;
    // The kernel's link gives the path with its symlinks resolved, so root must be in resolved
    // form too, or nothing under it would match.
    const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd.get()), ec);
    // An empty root has no components to differ in and would match any path, so it is refused.
    if (ec || root.empty())
        return {};
    // Compared by components, not by characters: with root /music the file /music2/a.mp3 differs
    // at the second component and is refused, though its text begins with /music.
    auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (r != root.end())
        return {};
    // Written only on success; after an empty handle the caller's size is as it was.
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

WebRoutes::WebRoutes(Store& store, const SharedLibrary& library, WebConfig config)
    : m_store(store), m_library(library), m_config(config)
{
}

WebReply WebRoutes::file(const Library& lib, const fs::path& path, std::string_view range,
                         const char* missing) const
{
    auto type = servedType(path);
    if (!type)
        return notFound(missing);
    WebReply r;
    r.file = openInside(lib.root, path, r.size);
    if (r.file.get() < 0)
        return notFound("That file is not available.");
    auto span = parseRange(range, r.size);
    // The reply turns from a file into a short text: the opened file is let go, so only the body
    // is left to send.
    if (!span) {
        r.status = 416;
        r.file = FileHandle();
        r.type = "text/plain; charset=utf-8";
        r.body = "That part of the file does not exist.\n";
        return r;
    }
    r.span = *span;
    r.status = span->partial ? 206 : 200;
    r.type = std::string(*type);
    return r;
}

WebReply WebRoutes::answer(std::string_view method, const WebTarget& target, std::string_view range,
                           uint32_t source)
{
    if (method != "GET" && method != "HEAD") {
        WebReply r =
            htmlReply(405, "Not allowed", "<p>This service only sends pages and media.</p>");
        return r;
    }
    // Fetched once and passed down, so the lookups for one answer all use the same library.
    auto lib = m_library.get();
    const std::string& path = target.path;
    if (path == "/raved.cgi") {
        // track goes before spot: when it holds a number, spot is not looked at, even if no such
        // track exists.
        if (auto id = intParam(target, "track")) {
            if (const LibraryTrack* t = lib->track(*id))
                return file(*lib, t->file, range, "No such stream.");
        } else if (auto spot = intParam(target, "spot")) {
            if (const LibrarySpot* s = lib->spot(*spot))
                return file(*lib, s->stream, range, "No such stream.");
        }
        return notFound("No such stream.");
    }
    if (auto id = numberedPicture(path, "/covers/")) {
        const LibraryTrack* t = lib->track(*id);
        // A cover file is preferred to the picture in memory, and only the file follows the range
        // header.
        if (t && !t->cover.empty())
            return file(*lib, t->cover, range, "No cover for that track.");
        if (t && t->coverImage) { // made from the track's own picture: a few kB, sent whole
            WebReply r;
            r.type = "image/jpeg";
            r.body = *t->coverImage;
            return r;
        }
        return notFound("No cover for that track.");
    }
    if (auto id = numberedPicture(path, "/banners/")) {
        if (const LibraryBanner* b = lib->banner(*id))
            return file(*lib, b->image, range, "No such banner.");
        return notFound("No such banner.");
    }
    if (auto id = numberedPicture(path, "/liners/")) {
        const LibrarySpot* s = lib->spot(*id);
        if (s && !s->picture.empty())
            return file(*lib, s->picture, range, "No such picture.");
        return notFound("No such picture.");
    }
    if (path == "/")
        return home(*lib);
    if (path == "/download/help.html") {
        const std::string body =
            "<h2>Listening</h2><p>Press the CD button or use Connect (Ctrl+C) to tune in. "
            "The service sends its stations; pick one with the preset buttons or from the "
            "stations window. The player chooses each track itself from the station's "
            "table, following your ratings, the producer's or the listeners'.</p>"
            "<h2>Rating and reviews</h2><p>Rate the track that is playing from 0 to 10 with "
            "the rate button; review its artist from the same menu. Your ratings steer "
            "what you hear next.</p>"
            "<h2>MyStation</h2><p>Add tracks you hear to MyStation. With 20 tracks you can "
            "listen to it, and broadcast it under a name of your choice so that other "
            "listeners can open it by that name.</p>"
            "<h2>Local music</h2><p>Disconnect (Ctrl+D) and open MPEG audio files, playlists "
            "or stream addresses; the playlist window keeps your list.</p>";
        return htmlReply(200, "Velkari Help", body);
    }
    if (path == "/download/" || path == "/download/index.html")
        return download();
    if (path == "/start.html")
        return start(*lib, target, source);
    return notFound("No such page.");
}

WebReply WebRoutes::home(const Library& lib) const
{
    std::string body = "<p>Your own Velkari service. Tune in with the Velkari Player.</p>"
                       "<h2>Stations</h2><table><tr><th>Code</th><th>Station</th>"
                       "<th>Tracks</th><th></th></tr>";
    for (const LibraryStation& st : lib.stations)
        body += "<tr><td>" + e(st.code) + "</td><td>" + e(st.name) + "</td><td>" +
                std::to_string(st.trackIds.size()) + "</td><td class=\"note\">" +
                e(st.description) + "</td></tr>";
    body += "</table>";
    // known has to stay in scope while the page is built, as pubs refers into the snapshot it
    // owns.
    const auto known = facts();
    const auto& pubs = known->publications;
    body += "<h2>Listeners' stations</h2>";
    // A failed read and an empty list are told apart, so trouble in the store does not read as
    // nobody broadcasting.
    if (pubs.failed())
        body += "<p class=\"note\">" + std::string(kNotNow) + "</p>";
    else if (pubs->empty())
        body += "<p class=\"note\">Nobody broadcasts a MyStation yet.</p>";
    else {
        body += "<table><tr><th>Station</th><th>By</th><th>Genre</th><th>Tracks</th></tr>";
        for (const Publication& p : *pubs)
            body += "<tr><td>" + e(p.name) + "</td><td>" + e(p.ownerName) + "</td><td>" +
                    e(p.genre) + "</td><td>" + std::to_string(p.tracks.size()) + "</td></tr>";
        body += "</table>";
    }
    // Without counts the line is left out and the rest of the page is still sent.
    if (const auto& c = known->counts)
        body += "<p class=\"note\">" + std::to_string(c->users) + " listeners, " +
                std::to_string(c->chosen) + " tracks chosen, " + std::to_string(c->played) +
                " tracks heard, " + std::to_string(c->ratings) + " ratings, " +
                std::to_string(c->reviews) + " reviews.</p>";
    body += "<p><a href=\"/download/help.html\">Help</a> &middot; "
            "<a href=\"/download/\">Download</a></p>";
    return htmlReply(200, "Velkari", body);
}

std::shared_ptr<const PageFacts::Snapshot> WebRoutes::facts() const
{
    // Uses the snapshot m_facts has ready. With no m_facts, or while it has none to give, the
    // store is read here and the request waits for it.
    if (m_facts)
        if (auto known = m_facts->now())
            return known;
    return PageFacts::readFrom(m_store);
}

WebReply WebRoutes::download() const
{
    // The number holds the major version in its hundreds: 205 gives 205 / 100 = 2, then 5 / 10 = 0
    // and 205 % 10 = 5, shown as 2.05. The two digits are written apart to keep the zero.
    const int v = m_config.latestVersion;
    return htmlReply(200, "Velkari Player",
                     "<p>The newest player for this service is version " + std::to_string(v / 100) +
                         "." + std::to_string(v % 100 / 10) + std::to_string(v % 10) +
                         ". Build it from the project's sources with "
                         "<code>scripts/setup</code>.</p>");
}

WebReply WebRoutes::reviews(int32_t artist, const std::string& name)
{
    // May run after start() has returned, through WebReply::later, so it uses only its arguments
    // and the store, not the library or the target.
    auto found = m_store.reviewsOfArtist(artist);
    if (found.failed())
        return htmlReply(503, "Reviews of " + name,
                         "<p class=\"note\">" + std::string(kNotNow) + "</p>");
    std::string body;
    if (found->empty())
        body = "<p class=\"note\">Nobody has reviewed " + e(name) +
               " yet. Be the first: choose Review Artist in the player's rate "
               "menu.</p>";
    for (const Review& r : *found) {
        // Escaped before the breaks go in; the other way round the break tags would be escaped too
        // and show as text.
        std::string text = e(r.text);
        std::string withBreaks;
        for (char c : text)
            withBreaks += c == '\n' ? std::string("<br>") : std::string(1, c);
        body += "<h3>" + stars(r.rating) + " " + e(r.subject) + "</h3><p class=\"note\">" +
                e(r.userName) + ", " + dateText(r.created) + "</p><p>" + withBreaks + "</p>";
    }
    return htmlReply(200, "Reviews of " + name, body);
}

WebReply WebRoutes::start(const Library& lib, const WebTarget& target, uint32_t source)
{
    // By album, and in an album in the order of the tags' track numbers (tracks
    // without one after those with), then by title.
    auto tracksOf = [&](int32_t artistId) {
        // These pointers refer into lib.tracks, so the list is good only as long as lib is.
        std::vector<const LibraryTrack*> out;
        for (const auto& [id, t] : lib.tracks)
            if (t.artistId == artistId)
                out.push_back(&t);
        std::stable_sort(out.begin(), out.end(), [](const LibraryTrack* a, const LibraryTrack* b) {
            // Numbers 2, 0 and 1 on one album come out as 1, 2, 0. The sort is stable, so tracks
            // alike in album, number and title keep the library's order.
            const int na = a->trackNumber > 0 ? a->trackNumber : INT_MAX;
            const int nb = b->trackNumber > 0 ? b->trackNumber : INT_MAX;
            return std::tie(a->album, na, a->title) < std::tie(b->album, nb, b->title);
        });
        return out;
    };
    // The first parameter that holds a number picks the page, in the order artist, reviews, store,
    // banner; a value that is no number counts as absent.
    if (auto artist = intParam(target, "artist")) {
        auto it = lib.artists.find(*artist);
        if (it == lib.artists.end())
            return notFound("No such artist.");
        const auto known = facts();
        std::string body = "<h2>Tracks</h2><table><tr><th>Title</th><th>Album</th>"
                           "<th>Station</th><th>Heard</th></tr>";
        for (const LibraryTrack* t : tracksOf(*artist)) {
            // The library may not know the track's station; the table then shows the bare code.
            const LibraryStation* st = lib.station(t->stationCode);
            body += "<tr><td>" + e(t->title) + "</td><td>" + e(t->album) + "</td><td>" +
                    e(st ? st->name : t->stationCode) + "</td><td>" +
                    counted(known->played, t->id) + "</td></tr>";
        }
        body += "</table><p><a href=\"/start.html?reviews=" + std::to_string(*artist) +
                "\">Read the reviews</a></p><p class=\"note\">" + counted(known->visits, *artist) +
                " visits from the player.</p>";
        return htmlReply(200, it->second, body);
    }
    if (auto artist = intParam(target, "reviews")) {
        auto it = lib.artists.find(*artist);
        if (it == lib.artists.end())
            return notFound("No such artist.");
        // With m_deferStoreReads set, the read is left to whoever runs later, so this call returns
        // without waiting for the store.
        if (!m_deferStoreReads)
            return reviews(*artist, it->second);
        WebReply deferred;
        // The id and the name are copied, since lib and target may be gone when this runs. It also
        // keeps this, so the WebRoutes must outlive the reply.
        deferred.later = [this, id = *artist, name = it->second] { return reviews(id, name); };
        return deferred;
    }
    if (auto artist = intParam(target, "store")) {
        auto track = intParam(target, "track");
        const LibraryTrack* t = track ? lib.track(*track) : nullptr;
        // The track must belong to the named artist. Tested before the visit is counted, so a pair
        // that does not fit stores nothing.
        if (!t || t->artistId != *artist)
            return notFound("That record is not in the shop.");
        // At most four bytes of the station are kept; substr from 0 is valid for an empty text as
        // well.
        const std::string station = param(target, "stn").substr(0, 4);
        // The browser's request proves no account, so the visit is not put
        // down to the user the address names; and anyone can send it, so only
        // so many a minute are stored. The page is shown either way.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // The time comes from the steady clock, so setting the system's time does not disturb the
        // limit.
        if (m_shopVisits.admit(
                source, std::chrono::duration_cast<std::chrono::milliseconds>(now).count())) {
            // With m_reports the visit is handed over to it; otherwise it is written to the store
            // within this request. Both pass 0 as the user.
            if (m_reports)
                m_reports->add({Report::Kind::ShopVisit, 0, *artist, t->id, 0, station});
            else
                (void)m_store.addShopVisit(0, *artist, t->id, station); // the store logs a loss
        }
        std::string body = "<p><img src=\"/covers/" + std::to_string(t->id) +
                           ".jpg\" width=\"94\" height=\"94\" alt=\"\"> " + e(t->album) + " by " +
                           e(t->artist) + "</p><h2>On this record</h2><ul>";
        // Lists the tracks that share the albumId, in the order of tracksOf(); the track asked for
        // is among them.
        for (const LibraryTrack* other : tracksOf(*artist))
            if (other->albumId == t->albumId)
                body += "<li>" + e(other->title) + "</li>";
        body += "</ul><p class=\"note\">This service sells nothing; ask your record shop "
                "for it.</p>";
        // A track without an album gives the page its artist as the title.
        return htmlReply(200, t->album.empty() ? t->artist : t->album, body);
    }
    if (auto id = intParam(target, "banner")) {
        // Tested first, so the page does not point at a banner number the library lacks.
        if (!lib.banner(*id))
            return notFound("No such sponsor.");
        return htmlReply(200, "Our sponsor",
                         "<p><img src=\"/banners/" + std::to_string(*id) +
                             ".jpg\" width=\"404\" height=\"60\" alt=\"\"></p><p>"
                             "Thanks for supporting the stations you hear.</p>");
    }
    return notFound("No such page.");
}

} // namespace velkari::server
