#pragma once
// The three kinds of schedule event. Each holds the Stations object it acts
// through; the Stations object outlives every event (it lives for the whole run).

#include "platform/clock.h"
#include "state/playerstate.h"

#include <ctime>
#include <memory>

namespace velkari {

class Stations;

// Kind 0: choose a track, announce it, report it after 30 seconds of playing.
class CTrackEvent final : public CStationEvent
{
public:
    CTrackEvent(Stations& stations, int eventId) : CStationEvent(eventId), m_stations(stations) {}

    int UsesPane() const override { return 0; }
    void Tick() override;
    DueIn nextDue() const override;
    void Start() override;
    void Finish() override {}

    int trackId() const { return m_trackId; }
    bool reported() const { return m_reported; }

private:
    Stations& m_stations;
    bool m_chosen = false; // Start found a track; nothing is reported otherwise
    int m_trackId = 0;
    std::time_t m_startTime = 0;
    bool m_reported = false;
};

// Kind 1: a picture in the liner pane until the next event starts.
class CPaneEvent final : public CStationEvent
{
public:
    CPaneEvent(Stations& stations, int eventId) : CStationEvent(eventId), m_stations(stations) {}

    int UsesPane() const override { return 1; }
    void Tick() override;
    void Start() override;
    void Finish() override;

private:
    Stations& m_stations;
};

// Kind 2: brings back the pane's last picture and holds the banner while it runs.
class CPaneRecallEvent final : public CStationEvent
{
public:
    CPaneRecallEvent(Stations& stations, int eventId) : CStationEvent(eventId), m_stations(stations)
    {
    }

    int UsesPane() const override { return 1; }
    void Tick() override {}
    DueIn nextDue() const override { return std::nullopt; }
    void Start() override;
    void Finish() override;

private:
    Stations& m_stations;
};

// The event for a schedule message's kind, or null for an unknown kind.
std::unique_ptr<CStationEvent> MakeStationEvent(Stations& stations, int kind, int eventId);

} // namespace velkari
