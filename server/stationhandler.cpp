/*
 * Answers a player's station requests from the library and the store, and keeps the session's
 * record of its current station in step with what was sent. Requests arrive through the handlers
 * that route() registers. Library stations are answered at once, while a listener's station is
 * read through StoreAccess and sent from a callback that is handed the session. Each path that
 * sends a station table sets stationCode, userStationId and outstandingEvents just before it
 * sends. libraryChanged() must be called once the new library is in place, because it compares the
 * old one with m_table.library().
 */
#include "stationhandler.h"

#include "formtext.h"
#include "texts.h"

#include <algorithm>
#include <set>

namespace velkari::server {

namespace {

// These limits count bytes and are inclusive: onMyStation() accepts a name of 32 bytes and refuses
// one of 33.
constexpr std::size_t kMaxPublicName = 32;
constexpr std::size_t kMaxGenre = 32;
constexpr std::size_t kMaxComments = 200;
// The owner named to a player whose MyStation name belongs to a station of the service, which has
// no user record to take a name from.
const char* const kServiceOwner = "Velkari";

// Folds case byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char above 127 may have.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Turns the listeners' average for a track into the scale of the station table. A sum of 13 over 2
// ratings averages 6.5, and 6.5 * 1.5 + 0.5 = 10.25 is cut to 10.
int listenersRating(const std::map<int32_t, RatingSummary>& summaries, int32_t trackId)
{
    auto it = summaries.find(trackId);
    if (it == summaries.end() || it->second.count == 0)
        return 0; // the player reads 0 as "no listeners' rating"
    // Ratings of 0 to 10 onto the table's 0 to 15; a rated track never shows as unrated.
    const double avg = static_cast<double>(it->second.sum) / it->second.count;
    // Adding 0.5 before the cut rounds to the nearest whole number. An average of 0 gives 0 and is
    // raised to 1, and an average of 10 gives 15.
    return std::clamp(static_cast<int>(avg * 1.5 + 0.5), 1, 15);
}

} // namespace

// Only references are kept, so the table, the conversations and the store access must outlive the
// handler.
StationHandler::StationHandler(SessionTable& table, Conversations& out, StoreAccess& store)
    : m_table(table), m_out(out), m_store(store)
{
}

void StationHandler::route(MessageTable& table)
{
    using Needs = MessageTable::Needs;
    // Usage is the one message here accepted without an account, so onUsage() checks the user id
    // itself. The others can rely on the table's Account requirement.
    table.add(ClientType::StationUsage, Needs::Nothing, this, &StationHandler::onUsage);
    table.add(ClientType::TuneStation, Needs::Account, this, &StationHandler::onTune);
    table.add(ClientType::OpenUserStation, Needs::Account, this,
              &StationHandler::onOpenUserStation);
    table.add(ClientType::RateTrack, Needs::Account, this, &StationHandler::onRate);
    table.add(ClientType::MyStationInfo, Needs::Account, this, &StationHandler::onMyStation);
}

void StationHandler::sendStationList(Session& s)
{
    std::vector<StationEntry> entries;
    for (const LibraryStation& st : m_table.library().stations)
        entries.push_back({st.code, wireText(st.name)});
    // One datagram holds about 280 stations: a longer list goes in as many as it
    // takes, each a list of its own that the player adds to what it knows. The
    // presets are filled from the first one, which starts as the library does.
    std::span<const StationEntry> left(entries);
    int lists = 0;
    // The loop body runs before the test, so an empty library still sends one empty list. With 600
    // stations and 280 to a datagram it sends 280, 280 and 40.
    do {
        std::size_t fitted = 0;
        m_out.send(s, stationList(left, &fitted));
        ++lists;
        // When nothing was taken, left would never shrink, so the loop has to end here; this is
        // also the way out for an empty library.
        if (fitted == 0)
            break;
        left = left.subspan(fitted);
    } while (!left.empty());
    if (lists > 1)
        m_table.log(s, "station list of " + std::to_string(entries.size()) + " stations in " +
                           std::to_string(lists) + " datagrams");
}

void StationHandler::sendStations(Session& s)
{
    // The list goes out before any station table, and also when the library is empty.
    sendStationList(s);
    if (m_table.library().stations.empty()) {
        m_out.send(s, serverText(TextKind::Notice, "This Velkari service has no stations yet."));
        m_table.log(s, "no stations to offer");
        return;
    }
    // The code is copied because the callback below may run after this function has returned. For
    // the same reason the callback uses the session it is handed and does not capture s.
    const std::string code = s.requestedCode;
    if (code.empty()) {
        sendServiceStation(s, m_table.library().stations.front());
        return;
    }
    // If the station asked for no longer exists, the player is told so and gets the library's
    // first station in its place.
    sendStation(s, code, s.requestedUserStation, [this, code](Session& again) {
        m_out.send(again, stationRemoved(code, again.requestedUserStation));
        if (!m_table.library().stations.empty())
            sendServiceStation(again, m_table.library().stations.front());
    });
}

// Picks the source of a station in a fixed order: "mysn" first, then a listener's station if the
// id is above 0, then the library by code. `missing` may run before this returns, as for an
// unknown library code, or later from the store's answer, so it must hold its own copies.
void StationHandler::sendStation(Session& s, const std::string& code, int32_t userStationId,
                                 std::function<void(Session&)> missing)
{
    // The table sent for the player's own station is empty; nothing is looked up for it in the
    // library or the store.
    if (code == "mysn") {
        s.stationCode = code;
        s.userStationId = 0;
        s.outstandingEvents = 0;
        m_out.send(s, stationInfo("mysn", 0, "MyStation", 0, {}));
        m_table.log(s, "station mysn");
        return;
    }
    // The id decides here, not the code. The store function captures just the number, and the
    // session comes back as an argument of the second function.
    if (userStationId > 0) {
        m_store.storeRead<Publication>(
            s, [userStationId](Store& st) { return st.publicationById(userStationId); },
            [this, missing](Session& s, Fetched<Publication>& p) { sendFound(s, p, missing); });
        return;
    }
    const LibraryStation* st = m_table.library().station(code);
    if (!st) {
        missing(s);
        return;
    }
    sendServiceStation(s, *st);
}

void StationHandler::sendServiceStation(Session& s, const LibraryStation& st)
{
    // One copy of all the summaries serves the whole table, so its tracks are rated from the same
    // moment and the lock is taken once.
    const auto ratings = m_store.store().ratingSummaries();
    std::vector<TableTrack> table;
    // Track ids the library cannot resolve are left out. The narrowing to int16_t relies on the
    // store giving out ids no higher than 32767.
    for (int32_t id : st.trackIds) {
        const LibraryTrack* t = m_table.library().track(id);
        if (t)
            table.push_back({static_cast<int16_t>(id), listenersRating(ratings, id),
                             t->producerRating, t->artistId});
    }
    s.stationCode = st.code;
    s.userStationId = 0;
    s.outstandingEvents = 0;
    m_out.send(s, stationInfo(st.code, 0, wireText(st.name), st.noRepeatWindow, table));
    m_table.log(s, "station " + st.code + " with " + std::to_string(table.size()) + " tracks");
}

// Sorts the three outcomes of a store read. A failed read must be tested first and must not reach
// `missing`, or a player would be told that a station is gone when the database merely did not
// answer.
void StationHandler::sendFound(Session& s, Fetched<Publication>& p,
                               const std::function<void(Session&)>& missing)
{
    if (p.failed())
        m_out.send(s, serverText(TextKind::OneTime, kStoreUnavailableText));
    else if (p)
        sendUserStation(s, *p);
    else
        missing(s);
}

// Differs from a service station in that the owner's weight, held to 0 to 15, stands where the
// producer's rating would, the no-repeat window is 0, and the table stops at kMaxTrackRecords.
void StationHandler::sendUserStation(Session& s, const Publication& p)
{
    const auto ratings = m_store.store().ratingSummaries();
    std::vector<TableTrack> table;
    for (const auto& [id, weight] : p.tracks) {
        const LibraryTrack* t = m_table.library().track(id);
        if (t && table.size() < static_cast<std::size_t>(kMaxTrackRecords))
            table.push_back({static_cast<int16_t>(id), listenersRating(ratings, id),
                             std::clamp(weight, 0, 15), t->artistId});
    }
    s.stationCode = "plik";
    s.userStationId = p.id;
    s.outstandingEvents = 0;
    m_out.send(s, stationInfo("plik", p.id, wireText(p.name), 0, table));
    m_table.log(s, "user station '" + p.name + "' of " + p.ownerName);
}

void StationHandler::onTune(Session& s, std::span<const uint8_t> payload)
{
    std::optional<TuneStationRequest> t = parseTuneStation(payload);
    if (!t)
        return;
    // An id is passed on for "plik" or when it is positive; any other becomes 0. A request for
    // "rock" with id -1 therefore looks up "rock" in the library.
    sendStation(s, t->code, t->code == "plik" || t->userStationId > 0 ? t->userStationId : 0,
                [this, code = t->code, id = t->userStationId](Session& again) {
                    // The session's station fields are left as they were, so the session stays on
                    // the station it had.
                    m_out.send(again, stationRemoved(code, id));
                    m_table.log(again, "tune to unknown station " + code);
                });
}

void StationHandler::onOpenUserStation(Session& s, std::span<const uint8_t> payload)
{
    std::optional<std::string> name = parseOpenUserStation(payload);
    if (!name)
        return;
    // The name is repeated in a message and in the log, so one with unprintable characters is
    // shown as "?".
    const std::string shown = printableText(*name, false) ? *name : std::string("?");
    const auto nobody = [this, shown](Session& s) {
        m_out.send(s, serverText(TextKind::OneTime,
                                 "Nobody broadcasts a station called '" + shown + "'."));
        m_table.log(s, "no user station '" + shown + "'");
    };
    // Such a name is answered here without asking the store.
    if (!printableText(*name, false)) {
        nobody(s);
        return;
    }
    m_store.storeRead<Publication>(
        s, [name = *name](Store& st) { return st.publicationByName(name); },
        [this, nobody](Session& s, Fetched<Publication>& p) { sendFound(s, p, nobody); });
}

void StationHandler::onRate(Session& s, std::span<const uint8_t> payload)
{
    std::optional<RateTrackRequest> r = parseRateTrack(payload);
    // Malformed requests and ratings of tracks the library does not have are dropped without an
    // answer.
    if (!r || !m_table.library().track(r->trackId))
        return;
    // Both ways of rating end here, so the range is checked on the final value. With an old rating
    // of 7, a change of 2 stores 9, while a change of 4 makes 11 and is ignored.
    const auto rate = [this, track = r->trackId](Session& s, int rating) {
        if (rating < 0 || rating > 10) {
            m_table.log(s, "rating " + std::to_string(rating) + " out of range; ignored");
            return;
        }
        m_store.storeWrite(s, [user = s.userId, track, rating](Store& st) {
            return st.setRating(user, track, rating);
        });
        m_table.log(s, "rated track " + std::to_string(track) + " " + std::to_string(rating));
    };
    if (!r->hadRating) {
        rate(s, r->value);
        return;
    }
    // A change: the player sends the difference to the rating it had.
    m_store.storeRead<int>(
        s, [user = s.userId, track = r->trackId](Store& st) { return st.rating(user, track); },
        [this, rate, change = r->value](Session& s, Fetched<int>& old) {
            if (old.failed()) {
                m_table.log(s, "rating change lost: the store cannot answer");
                return;
            }
            // A difference means nothing without the rating it starts from, so no rating is made
            // up for it.
            if (!old) {
                m_table.log(s, "rating change for a track not rated here; ignored");
                return;
            }
            rate(s, *old + change);
        });
}

void StationHandler::onUsage(Session& s, std::span<const uint8_t> payload)
{
    std::optional<std::vector<UsageRecord>> records = parseStationUsage(payload);
    // The user id is 0 while the session has no account, and usage cannot then be credited to
    // anyone.
    if (!records || s.userId == 0)
        return;
    // One usage report counts for a session; later ones are handed to dropReport(). The flag is
    // set before the records are looked at, so a report with no usable record uses up the turn as
    // well.
    if (s.usageStored) {
        m_store.dropReport(s, "station usage");
        return;
    }
    s.usageStored = true;
    std::string summary;
    for (const UsageRecord& u : *records) {
        // A bad record is skipped by itself and the rest of the report is still kept.
        if (u.minutes < 0 || !printableText(u.code, false))
            continue;
        m_store.report(s, Report{Report::Kind::Usage, s.userId, 0, 0, u.minutes, u.code});
        summary += " " + u.code + "=" + std::to_string(u.minutes);
    }
    m_table.log(s, "usage" + (summary.empty() ? std::string(" none") : summary));
}

void StationHandler::onMyStation(Session& s, std::span<const uint8_t> payload)
{
    std::optional<MyStationRequest> m = parseMyStation(payload);
    if (!m)
        return;
    // An empty track list is the request to take the station off the air, so it is handled before
    // the name is checked.
    if (m->tracks.empty()) {
        m_store.storeWrite(s, [user = s.userId](Store& st) { return st.withdraw(user); });
        m_table.log(s, "MyStation withdrawn");
        return;
    }
    const bool ok = !m->name.empty() && m->name.size() <= kMaxPublicName &&
                    allowedFormText(m->name) && m->name.find('\n') == std::string::npos &&
                    m->genre.size() <= kMaxGenre && printableText(m->genre, false) &&
                    m->comments.size() <= kMaxComments && printableText(m->comments, true);
    if (!ok) {
        m_out.send(s,
                   serverText(TextKind::OneTime, "That MyStation name or comment can't be used."));
        m_table.log(s, "MyStation publication refused");
        return;
    }
    // Station names are compared in their wire form, the form the player's name arrives in, and
    // without regard to case.
    for (const LibraryStation& st : m_table.library().stations) {
        if (lower(wireText(st.name)) == lower(m->name)) {
            m_out.send(s, stationTaken(kServiceOwner));
            m_table.log(s, "MyStation name '" + m->name + "' is a service station");
            return;
        }
    }
    // Only tracks the library knows are published, in the player's order, with weights held to the
    // table's 0 to 15.
    std::vector<std::pair<int32_t, int>> tracks;
    for (const MyStationTrack& t : m->tracks)
        if (m_table.library().track(t.trackId))
            tracks.emplace_back(t.trackId, std::clamp<int>(t.weight, 0, 15));
    // Carries both answers of one store call: who held the name before, and the id the publication
    // got.
    struct Outcome
    {
        Fetched<Publication> before;
        Fetched<int32_t> id;
    };
    m_store.storeRead<Outcome>(
        s,
        [user = s.userId, name = m->name, genre = m->genre, comments = m->comments,
         tracks](Store& st) -> Fetched<Outcome> {
            Outcome o;
            // The holder has to be read before publish(), since afterwards the name would belong
            // to this user. It tells a refused player whose name it is, and a successful one
            // whether the station is new under that name.
            o.before = st.publicationByName(name);
            if (o.before.failed())
                return Fetched<Outcome>::failure();
            o.id = st.publish(user, name, genre, comments, tracks);
            if (o.id.failed())
                return Fetched<Outcome>::failure();
            return o;
        },
        [this, name = m->name, count = tracks.size()](Session& s, Fetched<Outcome>& answer) {
            if (answer.failed()) {
                m_out.send(s, serverText(TextKind::OneTime, kStoreUnavailableText));
                m_table.log(s, "MyStation not published: the store cannot answer");
                return;
            }
            Outcome& o = *answer;
            // No id without a failure means that the name is taken. If nobody held it at the first
            // read, the service is named as the owner.
            if (!o.id) {
                m_out.send(s, stationTaken(o.before ? wireText(o.before->ownerName)
                                                    : std::string(kServiceOwner)));
                m_table.log(s, "MyStation name '" + name + "' is taken");
                return;
            }
            // Publishing again under the same name is only logged; the message goes out when the
            // name is new on the air.
            if (!o.before)
                m_out.send(
                    s, serverText(TextKind::OneTime, "MyStation is on the air as '" + name + "'."));
            m_table.log(s, "MyStation published as '" + name + "' with " + std::to_string(count) +
                               " tracks");
        });
}

// Compares stations by code and name only, so a station whose tracks alone changed causes no
// message. A removal is told by its code, and an added or renamed station by sending the list
// again.
void StationHandler::libraryChanged(const Library& old)
{
    std::set<std::string> removed;
    bool changed = false;
    for (const LibraryStation& st : old.stations) {
        const LibraryStation* now = m_table.library().station(st.code);
        if (!now)
            removed.insert(st.code);
        else if (now->name != st.name)
            changed = true;
    }
    for (const LibraryStation& st : m_table.library().stations)
        if (!old.station(st.code))
            changed = true;
    if (removed.empty() && !changed)
        return;
    for (auto& [address, owned] : m_table.sessions()) {
        Session& s = *owned;
        if (s.state != Session::State::Listening)
            continue;
        for (const std::string& code : removed)
            m_out.send(s, stationRemoved(code, 0));
        if (changed)
            sendStationList(s);
        // The removals were sent first, so a player learns that its station is gone before it is
        // moved to the library's first one. With an empty library there is nowhere to move it.
        if (removed.count(s.stationCode) && !m_table.library().stations.empty())
            sendServiceStation(s, m_table.library().stations.front());
    }
    m_out.saveChanged();
    if (!old.stations.empty())
        m_table.serviceLog("library changed: " + std::to_string(m_table.library().stations.size()) +
                           " stations, " + std::to_string(removed.size()) + " removed");
}

} // namespace velkari::server
