#include "webserver.h"

#include "html.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <httplib.h>
#include <map>

namespace velkari::server {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::string e(std::string_view text)
{
    return escapeLatin1(text);
}

std::string page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + e(title) +
           "</title><style>body{font-family:sans-serif;background:#20242a;color:#e8e8e8;"
           "margin:2em auto;max-width:46em}a{color:#8cc8ff}h1{color:#ffd36b}"
           "table{border-collapse:collapse}td,th{padding:2px 10px;text-align:left}"
           ".note{color:#a0a8b0}</style></head><body><p><a href=\"/\">Velkari</a></p><h1>" +
           e(title) + "</h1>\n" + body + "</body></html>\n";
}

// A number from the query; null when absent or not a whole number in range.
std::optional<int32_t> intParam(const httplib::Request& req, const char* name)
{
    if (!req.has_param(name))
        return std::nullopt;
    const std::string v = req.get_param_value(name);
    if (v.empty() || v.size() > 10)
        return std::nullopt;
    std::size_t used = 0;
    try {
        long long n = std::stoll(v, &used);
        if (used != v.size() || n < INT32_MIN || n > INT32_MAX)
            return std::nullopt;
        return static_cast<int32_t>(n);
    } catch (...) {
        return std::nullopt;
    }
}

void notFound(httplib::Response& res, const std::string& what)
{
    res.status = 404;
    res.set_content(page("Not found", "<p>" + e(what) + "</p>"), "text/html; charset=utf-8");
}

void serveFile(httplib::Response& res, const fs::path& file, const char* type)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (ec || !*in) {
        notFound(res, "That file is not available.");
        return;
    }
    res.set_content_provider(static_cast<std::size_t>(size), type,
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 std::vector<char> buffer(std::min(length, kChunk));
                                 in->clear();
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 in->read(buffer.data(),
                                          static_cast<std::streamsize>(buffer.size()));
                                 const auto n = in->gcount();
                                 if (n <= 0)
                                     return false;
                                 return sink.write(buffer.data(), static_cast<std::size_t>(n));
                             });
}

std::string stars(int rating)
{
    return std::string(static_cast<std::size_t>(std::clamp(rating, 0, 5)), '*');
}

std::string dateText(int64_t t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    char buf[32];
    std::tm tm{};
    gmtime_r(&tt, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

} // namespace

WebServer::WebServer(Store& store, const SharedLibrary& library, WebConfig config, LogSink log)
    : m_store(store), m_library(library), m_config(std::move(config)), m_log(std::move(log)),
      m_http(std::make_unique<httplib::Server>())
{
    routes();
}

WebServer::~WebServer() = default;

int WebServer::bind(const std::string& address, int port)
{
    if (port == 0)
        return m_http->bind_to_any_port(address);
    return m_http->bind_to_port(address, port) ? port : -1;
}

void WebServer::run()
{
    m_http->listen_after_bind();
}

bool WebServer::running() const
{
    return m_http->is_running();
}

void WebServer::stop()
{
    m_http->stop();
}

void WebServer::routes()
{
    httplib::Server& http = *m_http;
    const auto html = "text/html; charset=utf-8";

    if (m_log)
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            m_log("http " + req.remote_addr + " " + req.method + " " + req.target + " " +
                  std::to_string(res.status));
        });

    http.Get("/raved.cgi", [this](const httplib::Request& req, httplib::Response& res) {
        auto lib = m_library.get();
        if (auto id = intParam(req, "track")) {
            if (const LibraryTrack* t = lib->track(*id))
                return serveFile(res, t->file, "audio/mpeg");
        } else if (auto spot = intParam(req, "spot")) {
            if (const LibrarySpot* s = lib->spot(*spot))
                return serveFile(res, s->stream, "audio/mpeg");
        }
        notFound(res, "No such stream.");
    });

    http.Get(R"(/covers/(\d{1,6})\.jpg)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 auto lib = m_library.get();
                 const LibraryTrack* t = lib->track(std::stoi(req.matches[1]));
                 if (t && !t->cover.empty())
                     return serveFile(res, t->cover, "image/jpeg");
                 notFound(res, "No cover for that track.");
             });
    http.Get(R"(/banners/(\d{1,6})\.jpg)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 auto lib = m_library.get();
                 if (const LibraryBanner* b = lib->banner(std::stoi(req.matches[1])))
                     return serveFile(res, b->image, "image/jpeg");
                 notFound(res, "No such banner.");
             });
    http.Get(R"(/liners/(\d{1,6})\.jpg)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 auto lib = m_library.get();
                 const LibrarySpot* s = lib->spot(std::stoi(req.matches[1]));
                 if (s && !s->picture.empty())
                     return serveFile(res, s->picture, "image/jpeg");
                 notFound(res, "No such picture.");
             });

    http.Get("/", [this, html](const httplib::Request&, httplib::Response& res) {
        auto lib = m_library.get();
        std::string body = "<p>Your own Velkari service. Tune in with the Velkari Player.</p>"
                           "<h2>Stations</h2><table><tr><th>Code</th><th>Station</th>"
                           "<th>Tracks</th><th></th></tr>";
        for (const LibraryStation& st : lib->stations)
            body += "<tr><td>" + e(st.code) + "</td><td>" + e(st.name) + "</td><td>" +
                    std::to_string(st.trackIds.size()) + "</td><td class=\"note\">" +
                    e(st.description) + "</td></tr>";
        body += "</table>";
        auto pubs = m_store.publications();
        body += "<h2>Listeners' stations</h2>";
        if (pubs.empty())
            body += "<p class=\"note\">Nobody broadcasts a MyStation yet.</p>";
        else {
            body += "<table><tr><th>Station</th><th>By</th><th>Genre</th><th>Tracks</th></tr>";
            for (const Publication& p : pubs)
                body += "<tr><td>" + e(p.name) + "</td><td>" + e(p.ownerName) + "</td><td>" +
                        e(p.genre) + "</td><td>" + std::to_string(p.tracks.size()) + "</td></tr>";
            body += "</table>";
        }
        StoreCounts c = m_store.counts();
        body += "<p class=\"note\">" + std::to_string(c.users) + " listeners, " +
                std::to_string(c.chosen) + " tracks chosen, " + std::to_string(c.played) +
                " tracks heard, " + std::to_string(c.ratings) + " ratings, " +
                std::to_string(c.reviews) +
                " reviews.</p>"
                "<p><a href=\"/download/help.html\">Help</a> &middot; "
                "<a href=\"/download/\">Download</a></p>";
        res.set_content(page("Velkari", body), html);
    });

    http.Get("/download/help.html", [html](const httplib::Request&, httplib::Response& res) {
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
        res.set_content(page("Velkari Help", body), html);
    });

    auto download = [this, html](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            page("Velkari Player",
                 "<p>The newest player for this service is version " +
                     std::to_string(m_config.latestVersion / 100) + "." +
                     std::to_string(m_config.latestVersion % 100 / 10) +
                     std::to_string(m_config.latestVersion % 10) +
                     ". Build it from the project's sources with <code>scripts/setup</code>.</p>"),
            html);
    };
    http.Get("/download/", download);
    http.Get("/download/index.html", download);

    http.Get("/start.html", [this, html](const httplib::Request& req, httplib::Response& res) {
        auto lib = m_library.get();
        auto tracksOf = [&](int32_t artistId) {
            std::vector<const LibraryTrack*> out;
            for (const auto& [id, t] : lib->tracks)
                if (t.artistId == artistId)
                    out.push_back(&t);
            return out;
        };
        if (auto artist = intParam(req, "artist")) {
            auto it = lib->artists.find(*artist);
            if (it == lib->artists.end())
                return notFound(res, "No such artist.");
            std::string body = "<h2>Tracks</h2><table><tr><th>Title</th><th>Album</th>"
                               "<th>Station</th><th>Heard</th></tr>";
            for (const LibraryTrack* t : tracksOf(*artist)) {
                const LibraryStation* st = lib->station(t->stationCode);
                body += "<tr><td>" + e(t->title) + "</td><td>" + e(t->album) + "</td><td>" +
                        e(st ? st->name : t->stationCode) + "</td><td>" +
                        std::to_string(m_store.playCount(t->id)) + "</td></tr>";
            }
            body += "</table><p><a href=\"/start.html?reviews=" + std::to_string(*artist) +
                    "\">Read the reviews</a></p><p class=\"note\">" +
                    std::to_string(m_store.artistVisits(*artist)) + " visits from the player.</p>";
            return res.set_content(page(it->second, body), html);
        }
        if (auto artist = intParam(req, "reviews")) {
            auto it = lib->artists.find(*artist);
            if (it == lib->artists.end())
                return notFound(res, "No such artist.");
            auto reviews = m_store.reviewsOfArtist(*artist);
            std::string body;
            if (reviews.empty())
                body = "<p class=\"note\">Nobody has reviewed " + e(it->second) +
                       " yet. Be the first: choose Review Artist in the player's rate "
                       "menu.</p>";
            for (const Review& r : reviews) {
                std::string text = e(r.text);
                std::string withBreaks;
                for (char c : text)
                    withBreaks += c == '\n' ? std::string("<br>") : std::string(1, c);
                body += "<h3>" + stars(r.rating) + " " + e(r.subject) + "</h3><p class=\"note\">" +
                        e(r.userName) + ", " + dateText(r.created) + "</p><p>" + withBreaks +
                        "</p>";
            }
            return res.set_content(page("Reviews of " + it->second, body), html);
        }
        if (auto artist = intParam(req, "store")) {
            auto track = intParam(req, "track");
            const LibraryTrack* t = track ? lib->track(*track) : nullptr;
            if (!t || t->artistId != *artist)
                return notFound(res, "That record is not in the shop.");
            const std::string station = req.get_param_value("stn").substr(0, 4);
            // The browser's request proves no account, so the visit is not put
            // down to the user the address names.
            m_store.addShopVisit(0, *artist, t->id, station);
            std::string body = "<p><img src=\"/covers/" + std::to_string(t->id) +
                               ".jpg\" width=\"94\" height=\"94\" alt=\"\"> " + e(t->album) +
                               " by " + e(t->artist) + "</p><h2>On this record</h2><ul>";
            for (const LibraryTrack* other : tracksOf(*artist))
                if (other->albumId == t->albumId)
                    body += "<li>" + e(other->title) + "</li>";
            body += "</ul><p class=\"note\">This service sells nothing; ask your record shop "
                    "for it.</p>";
            return res.set_content(page(t->album.empty() ? t->artist : t->album, body), html);
        }
        if (auto id = intParam(req, "banner")) {
            if (!lib->banner(*id))
                return notFound(res, "No such sponsor.");
            return res.set_content(
                page("Our sponsor", "<p><img src=\"/banners/" + std::to_string(*id) +
                                        ".jpg\" width=\"404\" height=\"60\" alt=\"\"></p><p>"
                                        "Thanks for supporting the stations you hear.</p>"),
                html);
        }
        notFound(res, "No such page.");
    });
}

} // namespace velkari::server
