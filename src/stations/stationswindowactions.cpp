/*
 * Turns list rows and preset numbers of the stations window into station changes, using the
 * Stations object for settings, catalogue and ports. Both ways of choosing a station follow one
 * pattern: a tune request while connected, otherwise SetCurrentStation and then Connect. Boolean
 * results tell the window whether to close or, for mayOpenUserStation, whether to go on.
 */
#include "stations/stationswindowactions.h"
#include "platform/translation.h"

#include "platform/prompts.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "stations/station.h"
#include "stations/stations.h"

namespace velkari {

CStation* StationsWindowActions::stationAt(int row)
{
    // Rows index the live catalogue, so the result is right only while the list shows the
    // catalogue's present order. The pointer is borrowed and should not be kept across server
    // messages.
    const auto& stations = m_stations.catalogue().stations();
    if (row < 0 || row >= static_cast<int>(stations.size())) {
        m_stations.prompts().messageBox(
            Message(QT_TRANSLATE_NOOP("Messages", "Too few stations!")));
        return nullptr;
    }
    return stations[static_cast<std::size_t>(row)].get();
}

bool StationsWindowActions::listenTo(int row)
{
    CStation* station = stationAt(row);
    // A bad row closes the window too; stationAt has already shown its message.
    if (!station)
        return true;
    const bool online = m_stations.connection().connected();
    if (station == m_stations.CurrentStationRecord() && online)
        return true;
    if (online) {
        m_stations.ports().requests.SendTuneStation(station->code, station->userStationId);
    } else {
        m_stations.SetCurrentStation(station->code, station->name, station->userStationId);
        m_stations.ports().connection.Connect();
    }
    return true;
}

bool StationsWindowActions::presetClicked(int preset)
{
    if (preset < 1 || preset > kPresetCount)
        return false;
    const StationRef ref = m_stations.settings().presets[preset - 1];
    const std::string name = fieldText(ref.name);
    // An unassigned preset does nothing and keeps the window open.
    if (name.empty())
        return false;
    const std::string code = fieldText(ref.code);
    if (m_stations.connection().connected()) {
        const CStation* current = m_stations.CurrentStationRecord();
        // Pressing the preset of the station already playing sends no request but still closes the
        // window.
        if (!current || current->code != code)
            m_stations.ports().requests.SendTuneStation(code, ref.userStationId);
        return true;
    }
    m_stations.SetCurrentStation(code, name, ref.userStationId);
    m_stations.ports().connection.Connect();
    return true;
}

std::optional<StationChoice> StationsWindowActions::choiceAt(int row)
{
    const CStation* station = stationAt(row);
    if (!station)
        return std::nullopt;
    return StationChoice{station->code, station->name, station->userStationId};
}

void StationsWindowActions::assignPreset(int preset, const StationChoice* station)
{
    // Checked before the station, so a wrong preset number is ignored silently even when the
    // station is null.
    if (preset < 1 || preset > kPresetCount)
        return;
    if (!station) {
        m_stations.prompts().messageBox(
            "I can't find this station. This should not have happened.");
        return;
    }
    // Overwrites whatever the preset held. Only the settings record changes here; the buttons
    // follow through RefreshPresetButtons and SyncPresetButtons.
    StationRef& ref = m_stations.settings().presets[preset - 1];
    setField(ref.name, station->name);
    setField(ref.code, station->code);
    ref.userStationId = station->userStationId;
}

bool StationsWindowActions::mayOpenUserStation()
{
    if (m_stations.connection().connected())
        return true;
    m_stations.prompts().messageBox(Message(QT_TRANSLATE_NOOP(
        "Messages", "You must be connected to Velkari before opening a user station.")));
    return false;
}

bool StationsWindowActions::openUserStation(const std::string& name)
{
    // Stored before the empty check, so confirming an empty name clears the remembered one and
    // leaves the window open.
    setField(m_stations.settings().lastUserStationName, name);
    if (name.empty())
        return false;
    m_stations.ports().requests.SendOpenUserStation(name);
    return true;
}

std::string StationsWindowActions::lastUserStationName() const
{
    return fieldText(m_stations.settings().lastUserStationName);
}

} // namespace velkari
