/*
 * Schedules what a player hears next and answers its choices with streams and texts. onReady()
 * sends an event, and onTrackChosen() or onPaneStarted() answers the player's message about it and
 * frees its place in outstandingEvents. onTrackChosen() also sets chosenTrack and the flags by
 * which onTrackPlayed(), onReview() and onArtistInfo() hold back repeated reports. This state
 * lives in the Session; the handler itself holds only references, whose objects must outlive it.
 */
#include "trackhandler.h"

#include "bannerhandler.h"
#include "formtext.h"
#include "texts.h"

#include <algorithm>

namespace velkari::server {

namespace {

constexpr int kMaxOutstandingEvents = 2;
constexpr std::size_t kMaxSubject = 63;
constexpr std::size_t kMaxReview = 600;

} // namespace

TrackHandler::TrackHandler(SessionTable& table, Conversations& out, StoreAccess& store,
                           BannerHandler& banners)
    : m_table(table), m_out(out), m_store(store), m_banners(banners)
{
}

void TrackHandler::route(MessageTable& table)
{
    using Needs = MessageTable::Needs;
    // The table's entries call back through this, so the handler must live as long as the table is
    // in use.
    table.add(ClientType::Ready, Needs::Account, this, &TrackHandler::onReady);
    table.add(ClientType::TrackChosen, Needs::Account,
              [this](Session& s, std::span<const uint8_t> p) {
                  // A payload that does not parse is dropped without an answer, and the event it
                  // was meant for stays outstanding.
                  if (auto id = parseShort(p))
                      onTrackChosen(s, *id);
              });
    table.add(ClientType::PaneEventStarted, Needs::Account,
              [this](Session& s, std::span<const uint8_t> p) {
                  if (auto id = parseShort(p))
                      onPaneStarted(s, false, *id);
              });
    table.add(ClientType::PaneRecallStarted, Needs::Account,
              [this](Session& s, std::span<const uint8_t> p) {
                  if (auto id = parseShort(p))
                      onPaneStarted(s, true, *id);
              });
    table.add(ClientType::TrackPlayed, Needs::Account, this, &TrackHandler::onTrackPlayed);
    table.add(ClientType::Review, Needs::Account, this, &TrackHandler::onReview);
    table.add(ClientType::ArtistInfo, Needs::Account, this, &TrackHandler::onArtistInfo);
}

void TrackHandler::onReady(Session& s)
{
    // One event ahead of the player; a player that asks faster than it plays is
    // not given more.
    if (s.outstandingEvents >= kMaxOutstandingEvents)
        return;
    ++s.eventsSent;
    EventKind kind = EventKind::Track;
    // eventsSent already counts this event, so with paneEvery 4 the events 1 to 3 are tracks and 4
    // is the first pane. The quotient then alternates: 4 / 4 = 1 is odd and gives a pane, 8 / 4 =
    // 2 is even and gives a recall, 12 a pane again. Without banners a recall becomes a plain
    // pane, and without spots each event is a track. The test for paneEvery above 0 also guards
    // the division.
    if (m_table.config().paneEvery > 0 && !m_table.library().spots.empty() &&
        s.eventsSent % m_table.config().paneEvery == 0) {
        const bool recall = (s.eventsSent / m_table.config().paneEvery) % 2 == 0;
        kind =
            recall && !m_table.library().banners.empty() ? EventKind::PaneRecall : EventKind::Pane;
    }
    const int32_t id = s.nextEventId++;
    ++s.outstandingEvents;
    m_out.send(s, scheduleEvent(kind, id));
    m_table.log(s, std::string("schedule ") +
                       (kind == EventKind::Track  ? "track"
                        : kind == EventKind::Pane ? "pane"
                                                  : "recall") +
                       " event " + std::to_string(id));
}

void TrackHandler::onTrackChosen(Session& s, int16_t trackId)
{
    // A choice answers a schedule event; one without is still answered, so a
    // player whose event crossed a change of station gets its stream, but
    // not stored.
    const bool answersEvent = s.outstandingEvents > 0;
    // Held at 0, since a choice without an event would otherwise make the count negative and let
    // onReady() send more events than the limit.
    s.outstandingEvents = std::max(0, s.outstandingEvents - 1);
    const Library& lib = m_table.library();
    const LibraryTrack* t = lib.track(trackId);
    if (!t) {
        // The track went away since the player got its table: play another of the
        // station so the player is not left waiting for a stream.
        const LibraryStation* st = lib.station(s.stationCode);
        // A station code the library does not know falls back to its first station.
        if (!st && !lib.stations.empty())
            st = &lib.stations.front();
        // The event count picks the substitute, so it changes as events go by: with eventsSent 7
        // and 3 tracks it is index 7 % 3 = 1. The test for an empty station also keeps the modulo
        // from dividing by zero.
        if (st && !st->trackIds.empty())
            t = lib.track(
                st->trackIds[static_cast<std::size_t>(s.eventsSent) % st->trackIds.size()]);
        m_table.log(
            s, "chose unknown track " + std::to_string(trackId) +
                   (t ? "; playing " + std::to_string(t->id) + " instead" : "; nothing to play"));
        // The event's place was freed above, so the player can still ask for another one.
        if (!t)
            return;
    }
    s.chosenTrack = t->id;
    s.chosenReported = false;
    // Only a scheduled track allows a new review and a new artist visit; a choice without an event
    // leaves both flags as they were.
    if (answersEvent) {
        s.artistVisitStored = false;
        s.reviewStored = false;
        // Stores the track that will play, which may be the substitute and not the one the player
        // named.
        m_store.report(s, Report{Report::Kind::Chosen, s.userId, t->id, 0, 0, s.stationCode});
    } else {
        m_store.dropReport(s, "track chosen without a schedule event");
    }

    const std::string base = m_table.config().webBase();
    const MediaAddresses media = m_table.config().media();
    m_out.send(s, playStream(t->id, media.trackStream(lib, *t)));
    TrackDetails d;
    d.trackId = t->id;
    d.albumId = t->albumId;
    d.artistId = t->artistId;
    // The library's texts are UTF-8; the player's are Latin-1.
    d.title = wireText(t->title);
    d.album = wireText(t->album);
    d.artist = wireText(t->artist);
    d.coverPath = media.trackCover(lib, *t);
    d.artistPage = base + "start.html?artist=" + std::to_string(t->artistId);
    m_out.send(s, trackInfo(d));

    // Built from the texts in d, which are in the wire's form already; those in t are still UTF-8.
    std::string lines = d.title + " by " + d.artist;
    if (!d.album.empty())
        lines += "\nFrom the album \"" + d.album + "\"";
    const RatingSummary r = m_store.store().ratingSummary(t->id);
    if (r.count > 0) {
        // One decimal in whole numbers, cut and not rounded: a sum of 23 from 3 ratings gives 230
        // / 3 = 76, shown as 7.6. A count of 0 never gets here.
        const int tenths = r.sum * 10 / r.count;
        lines += "\nListeners rate it " + std::to_string(tenths / 10) + "." +
                 std::to_string(tenths % 10) + " of 10";
    } else {
        lines += "\nNobody has rated this track yet";
    }
    m_out.send(s, trackHeadlines(t->id, lines));
    m_table.log(s, "chose track " + std::to_string(t->id) + " '" + t->title + "'");
}

void TrackHandler::onPaneStarted(Session& s, bool recall, int16_t eventId)
{
    // Done before the test for spots, so an event that cannot be filled does not hold up the
    // schedule.
    s.outstandingEvents = std::max(0, s.outstandingEvents - 1);
    const Library& lib = m_table.library();
    if (lib.spots.empty())
        return;
    // Each session walks through the spots in turn with its own cursor; the modulo keeps the index
    // in range when the library's number of spots changes.
    const LibrarySpot& spot = lib.spots[s.spotCursor++ % lib.spots.size()];
    const MediaAddresses media = m_table.config().media();
    const std::string stream = media.spotStream(lib, spot);
    // A recall without banners is answered as a plain pane, so show() below is called only when
    // there is at least one banner.
    if (!recall || lib.banners.empty()) {
        m_out.send(s, paneSpot(stream, media.spotLiner(lib, spot)));
        m_table.log(s,
                    "pane event " + std::to_string(eventId) + " spot " + std::to_string(spot.id));
        return;
    }
    const LibraryBanner& b = m_banners.show(s);
    m_out.send(s, bannerSpot(b.id, stream, media.bannerPicture(lib, b), m_banners.target(b)));
    m_table.log(s, "recall event " + std::to_string(eventId) + " spot " + std::to_string(spot.id) +
                       " banner " + std::to_string(b.id));
}

void TrackHandler::onTrackPlayed(Session& s, std::span<const uint8_t> payload)
{
    std::optional<TrackPlayedRequest> p = parseTrackPlayed(payload);
    if (!p)
        return;
    // Only the track this conversation chose last counts, once.
    if (p->trackId != s.chosenTrack || s.chosenReported) {
        m_table.log(s, "played report for track " + std::to_string(p->trackId) +
                           " not chosen; ignored");
        return;
    }
    // Set before the report goes out, so a second report for the same choice is ignored above.
    s.chosenReported = true;
    m_store.report(s, Report{Report::Kind::Played, s.userId, p->trackId, 0, 0, p->stationCode});
    m_table.log(s, "played track " + std::to_string(p->trackId));
}

void TrackHandler::onReview(Session& s, std::span<const uint8_t> payload)
{
    std::optional<ReviewRequest> r = parseReview(payload);
    if (!r)
        return;
    const LibraryTrack* t = m_table.library().track(r->trackId);
    // The subject may be empty but the text may not. Sizes are in bytes, and both texts must pass
    // printableText() before anything is stored.
    const bool ok = t && r->rating >= 1 && r->rating <= 5 && r->subject.size() <= kMaxSubject &&
                    !r->text.empty() && r->text.size() <= kMaxReview &&
                    printableText(r->subject, false) && printableText(r->text, true);
    if (!ok) {
        m_table.log(s, "review refused");
        return;
    }
    // Tested after the checks, so a refused review does not use up the one allowed for this track.
    if (s.reviewStored) {
        m_store.dropReport(s, "review");
        return;
    }
    s.reviewStored = true;
    std::string text = r->text;
    // Leaves '\n' as the only line break, the character the web page of reviews turns into breaks.
    std::erase(text, '\r');
    // The function holds copies of all it needs, and the key is made now, so it depends on neither
    // the session nor the library when it runs.
    m_store.storeWrite(s,
                       [user = s.userId, id = t->id, artist = t->artistId, rating = r->rating,
                        subject = r->subject, text, key = StoreAccess::requestKey(s)](Store& st) {
                           return st.addReview(user, id, artist, rating, subject, text, key);
                       });
    m_out.send(
        s, serverText(TextKind::OneTime, "Thanks for your review of " + wireText(t->artist) + "!"));
    m_table.log(s,
                "reviewed artist " + std::to_string(t->artistId) + " " + std::to_string(r->rating));
}

void TrackHandler::onArtistInfo(Session& s, std::span<const uint8_t> payload)
{
    auto id = parseShort(payload);
    if (!id || !m_table.library().artists.count(*id))
        return;
    // The flag is per scheduled track, not per artist: after one visit, another artist's page is
    // not stored either until onTrackChosen() clears it.
    if (s.artistVisitStored) {
        m_store.dropReport(s, "artist info");
        return;
    }
    s.artistVisitStored = true;
    m_store.report(s, Report{Report::Kind::ArtistVisit, s.userId, *id});
    m_table.log(s, "artist info " + std::to_string(*id));
}

} // namespace velkari::server
