/*
 * Passes the connection's station calls on to Stations and its history call to PlayHistory,
 * keeping no state beyond the references.
 */
#include "protocol/stationslink.h"

#include "state/settingsrecord.h"
#include "stations/playhistory.h"
#include "stations/stations.h"

namespace velkari {

void StationsLink::ApplyStationList(const std::vector<StationListEntry>& entries)
{
    m_stations.ApplyStationList(entries);
}

void StationsLink::ApplyStationInfo(const StationInfo& info)
{
    // The argument order differs from the struct's, and neighbouring integers would still compile
    // if swapped.
    m_stations.ApplyStationInfo(info.code, info.name, info.userStationId, info.noRepeatWindow,
                                info.trackCount, info.trackTable);
}

void StationsLink::RemoveStation(const std::string& code, int32_t userStationId)
{
    m_stations.RemoveStation(code, userStationId);
}

void StationsLink::EnqueueEvent(int kind, int32_t eventId)
{
    m_stations.EnqueueEvent(kind, eventId);
}

void StationsLink::TickListeningMinute()
{
    m_stations.TickListeningMinute();
}

void StationsLink::SyncPresetButtons()
{
    m_stations.SyncPresetButtons();
}

void StationsLink::TouchHistory(int trackId)
{
    // The counter is read through a reference at the call, so a change made just before it is what
    // the history receives.
    m_history.TouchHistory(trackId, m_settings.playCounter);
}

std::vector<StationUsage> StationsLink::TopStationUsage() const
{
    // Built from the catalogue on every call; nothing is cached here.
    return StationUsageReport(m_stations.catalogue());
}

void StationsLink::StartNextEvent()
{
    m_stations.StartNextEvent();
}

} // namespace velkari
