#pragma once
// The connection's view of the catalogue and schedule (Stations) and of the
// play history, for the app to hand to CServerSocket.

#include "ports/protocolports.h"

namespace velkari {

class PlayHistory;
class Stations;
struct SettingsRecord;

class StationsLink final : public StationOpsPort
{
public:
    // All three outlive the link.
    StationsLink(Stations& stations, PlayHistory& history, const SettingsRecord& settings)
        : m_stations(stations), m_history(history), m_settings(settings)
    {
    }

    void ApplyStationList(const std::vector<StationListEntry>& entries) override;
    void ApplyStationInfo(const StationInfo& info) override;
    void RemoveStation(const std::string& code, int32_t userStationId) override;
    void EnqueueEvent(int kind, int32_t eventId) override;
    void StartNextEvent() override;
    void TickListeningMinute() override;
    void SyncPresetButtons() override;
    // Records the start with the play counter as it stands now.
    void TouchHistory(int trackId) override;
    std::vector<StationUsage> TopStationUsage() const override;

private:
    Stations& m_stations;
    PlayHistory& m_history;
    const SettingsRecord& m_settings;
};

} // namespace velkari
