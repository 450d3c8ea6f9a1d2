// The schedule queue, the track table and the weighted track draw.

#include "platform/clock.h"
#include "platform/prompts.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "stations/scheduleevents.h"
#include "stations/stations.h"
#include "wire/bytes.h"

#include <algorithm>

namespace velkari {

void LoadTrackTable(CStation& station, int count, std::span<const uint8_t> records)
{
    // The count comes from the server; never trust it beyond the bytes it sent.
    const int present = static_cast<int>(records.size() / kTrackRecordSize);
    const int n = std::max(0, std::min({count, kMaxStationTracks, present}));
    // Slots below n keep their objects; the table holds no slot beyond it.
    station.tracks.resize(static_cast<std::size_t>(n));
    ByteReader reader(records);
    for (int i = 0; i < n; ++i) {
        if (!station.tracks[i])
            station.tracks[i] = std::make_unique<TrackInfo>();
        TrackInfo& track = *station.tracks[i];
        const int16_t trackId = reader.i16();
        // What a slot knows (rating, last play, texts) belongs to its track: another
        // track in the slot starts afresh, and the play history fills it in.
        if (track.trackId != trackId)
            track = TrackInfo{};
        track.trackId = trackId;
        const uint8_t ratings = reader.u8();
        track.listenersRating = ratings >> 4;
        track.producerRating = ratings & 0x0f;
        track.artistId = reader.i16();
    }
}

// Gives a track's share in the draw, where 0 excludes it. The exclusions come before the ratings.
// With playCounter 50 and window 10, a track last played at 41 weighs 0, while one played at 40
// may be drawn again.
int Stations::Weight(const TrackInfo& track, int window, bool avoidArtist) const
{
    if (track.artistId != 0 && avoidArtist && track.artistId == m_settings.lastArtist)
        return 0;
    // 64-bit: a damaged data file may hold any lastPlayed.
    if (track.lastPlayed != 0 &&
        static_cast<int64_t>(m_settings.playCounter) - track.lastPlayed < window)
        return 0;
    if (m_settings.ratingMode == 2)
        return track.listenersRating > 0 ? track.listenersRating : 5;
    // A user rating of 0 counts and bars the track in this mode; a negative one means no user
    // rating and falls through to the producer's.
    if (m_settings.ratingMode == 0 && track.userRating >= 0)
        return track.userRating;
    return track.producerRating > 0 ? track.producerRating : 5;
}

int Stations::weightSum(const CStation& station, int window, bool avoidArtist) const
{
    int total = 0;
    for (int i = 0; i < station.trackCount(); ++i)
        total += Weight(*station.tracks[i], window, avoidArtist);
    return total;
}

// Draws a track with a chance proportional to its weight and remembers its artist for the next
// draw. Returns null only for an empty table.
TrackInfo* Stations::PickTrack(CStation& station)
{
    const int count = station.trackCount();
    if (count == 0)
        return nullptr;

    // Only the low 16 bits count, as a signed number: 40000 turns negative and so becomes the
    // default.
    int window = static_cast<int16_t>(station.noRepeatWindow);
    if (window <= 0)
        window = kDefaultNoRepeatWindow;
    // A window as long as the table could bar every track; with 8 tracks, 10 becomes 7.
    if (window >= count)
        window = count - 1;

    // The rules are relaxed step by step while nothing has weight: first the last artist is
    // allowed again, then the window shrinks to 1. If the total is still 0, the first track is
    // taken.
    bool avoidArtist = true;
    int total = weightSum(station, window, avoidArtist);
    if (total == 0) {
        avoidArtist = false;
        total = weightSum(station, window, avoidArtist);
        if (total == 0) {
            window = 1;
            total = weightSum(station, window, avoidArtist);
        }
    }

    // Uniform over the whole total: every track with weight can be drawn, however
    // large the table.
    TrackInfo* chosen = station.tracks[0].get();
    if (total > 0) {
        // With weights 5, 0 and 3 the total is 8: r from 0 to 4 picks the first track, 5 to 7 the
        // third. The walk must use the same window and avoidArtist as the total, or r might never
        // fall below 0.
        int r = m_draw ? m_draw(total) % total
                       : std::uniform_int_distribution<int>(0, total - 1)(m_random);
        for (int i = 0; i < count; ++i) {
            r -= Weight(*station.tracks[i], window, avoidArtist);
            if (r < 0) {
                chosen = station.tracks[i].get();
                break;
            }
        }
    }
    m_settings.lastArtist = static_cast<int16_t>(chosen->artistId);
    return chosen;
}

std::unique_ptr<CStationEvent> MakeStationEvent(Stations& stations, int kind, int eventId)
{
    switch (static_cast<ScheduleEventKind>(kind)) {
    case ScheduleEventKind::Track:
        return std::make_unique<CTrackEvent>(stations, eventId);
    case ScheduleEventKind::Pane:
        return std::make_unique<CPaneEvent>(stations, eventId);
    case ScheduleEventKind::PaneRecall:
        return std::make_unique<CPaneRecallEvent>(stations, eventId);
    }
    return nullptr;
}

void Stations::EnqueueEvent(int kind, int eventId)
{
    CStation* station = CurrentStationRecord();
    if (!station) {
        m_prompts.notice("ERROR: no current station");
        return;
    }
    // An unknown kind queues nothing, but the check below still runs and can start an event that
    // was already waiting.
    if (auto event = MakeStationEvent(*this, kind, eventId))
        station->schedule.push_back(std::move(event));
    if (!m_connection.eventRunning && !station->schedule.empty())
        StartNextEvent();
}

void Stations::StartNextEvent()
{
    CStation* station = CurrentStationRecord();
    if (!station)
        return;
    if (station->schedule.empty()) {
        // The stream has ended with nothing queued: the ended event is over (a
        // track cut short is never reported) and the next one starts on arrival.
        if (std::unique_ptr<CStationEvent> ended = std::move(m_connection.runningEvent))
            ended->Finish();
        m_connection.eventRunning = false;
        m_ports.requests.SendReady();
        return;
    }
    // The event leaves the queue before Start runs, so clearing the schedule in the meantime
    // cannot destroy it.
    std::unique_ptr<CStationEvent> next = std::move(station->schedule.front());
    station->schedule.pop_front();
    // The station is not touched again: a prompt opened by Start runs a nested
    // event loop in which the catalogue may change.
    next->Start();
    m_connection.eventRunning = true;
    m_ports.requests.SendReady();
    if (m_connection.runningEvent)
        m_connection.runningEvent->Finish();
    m_connection.runningEvent = std::move(next);
}

void Stations::tickRunningEvent()
{
    if (m_connection.runningEvent)
        m_connection.runningEvent->Tick();
}

bool Stations::runningEventUsesPane() const
{
    return m_connection.runningEvent && m_connection.runningEvent->UsesPane() != 0;
}

// Each early return leaves m_chosen false, which keeps Tick from reporting a track that was never
// announced.
void CTrackEvent::Start()
{
    if (m_stations.catalogue().empty())
        return;
    CStation* station = m_stations.CurrentStationRecord();
    TrackInfo* track = station ? m_stations.PickTrack(*station) : nullptr;
    if (!track)
        return;
    // Stamped before the copy below, so currentTrack carries the new lastPlayed too. Being a copy,
    // it survives a reload of the track table.
    track->lastPlayed = m_stations.settings().playCounter;
    m_stations.connection().currentTrack = std::make_unique<TrackInfo>(*track);
    m_trackId = track->trackId;
    m_chosen = true;
    m_stations.ports().requests.SendTrackChosen(m_trackId);
    m_stations.ports().display.ClearTicker();
    m_stations.ports().display.RemovePanelMessages(16);
    m_startTime = m_stations.clock().seconds();
    m_reported = false;
}

void CTrackEvent::Tick()
{
    if (!m_chosen || m_reported)
        return;
    // Measured by the clock and not by counting ticks, so late or skipped ticks do not lengthen
    // the wait.
    if (m_stations.clock().seconds() - m_startTime < kTrackPlayedSeconds)
        return;
    m_stations.ports().requests.SendTrackPlayed(
        m_trackId, fieldText(m_stations.settings().currentStation.code));
    m_reported = true;
}

DueIn CTrackEvent::nextDue() const
{
    if (!m_chosen || m_reported)
        return std::nullopt;
    return msUntilSecond(m_stations.clock(), m_startTime + kTrackPlayedSeconds);
}

void CPaneEvent::Start()
{
    m_stations.ports().requests.SendPaneEventStarted(eventId());
    m_stations.ports().linerPane.OpenPane();
}

// Start only opens the pane; the picture is presented from here, as it may not be ready by then.
void CPaneEvent::Tick()
{
    m_stations.ports().linerPane.PresentPictureWhenReady();
}

void CPaneEvent::Finish()
{
    m_stations.ports().linerPane.ClosePane();
}

void CPaneRecallEvent::Start()
{
    m_stations.ports().requests.SendPaneRecallStarted(eventId());
    m_stations.ports().linerPane.ShowAgainIfShownOnce();
    m_stations.ports().linerPane.OpenPane();
}

void CPaneRecallEvent::Finish()
{
    m_stations.ports().banner.ReleaseBanner();
    m_stations.ports().linerPane.ClosePane();
}

} // namespace velkari
