/*
 * Keeps the catalogue's entries in one ordered vector that owns them and finds them by a linear
 * scan, so among equal codes or names the earliest entry wins. Returned pointers are borrowed:
 * they survive inserts and sorting, because only the unique_ptrs move, but not the removal of
 * their entry. An entry with the mysn code carries its listening minutes from the settings record
 * and back.
 */
#include "stations/station.h"

#include "state/settingsrecord.h"

#include <algorithm>

namespace velkari {

CStation::CStation(std::string_view code_, std::string_view name_, int userStationId_,
                   SettingsRecord* settings)
    : code(code_), name(name_), userStationId(userStationId_), m_settings(settings)
{
    if (isMyStation() && m_settings)
        listeningMinutes = m_settings->myStationMinutes;
}

CStation::~CStation()
{
    // The settings record must still exist here, whether remove or the catalogue's own end
    // destroys the entry.
    if (isMyStation() && m_settings)
        m_settings->myStationMinutes = listeningMinutes;
}

CStation* StationCatalogue::FindStationByCode(std::string_view code) const
{
    for (const auto& s : m_stations)
        if (s->code == code)
            return s.get();
    return nullptr;
}

CStation* StationCatalogue::FindStationByName(std::string_view name) const
{
    for (const auto& s : m_stations)
        if (s->name == name)
            return s.get();
    return nullptr;
}

CStation* StationCatalogue::CurrentStationRecord(std::string_view currentCode) const
{
    if (CStation* s = FindStationByCode(currentCode))
        return s;
    return m_stations.empty() ? nullptr : m_stations.front().get();
}

void StationCatalogue::append(std::unique_ptr<CStation> station)
{
    m_stations.push_back(std::move(station));
}

void StationCatalogue::insertFront(std::unique_ptr<CStation> station)
{
    m_stations.insert(m_stations.begin(), std::move(station));
}

// Compares addresses, so another entry with an equal code stays.
void StationCatalogue::remove(const CStation* station)
{
    auto it = std::find_if(m_stations.begin(), m_stations.end(),
                           [station](const auto& s) { return s.get() == station; });
    if (it != m_stations.end())
        m_stations.erase(it);
}

} // namespace velkari
