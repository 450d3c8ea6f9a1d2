#pragma once
// A catalogue entry and the catalogue of known stations.

#include "state/playerstate.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

struct SettingsRecord;

inline constexpr int kMaxStationTracks = 256;
// A track stays out of at most this many of the latest plays: a station's
// no-repeat window is held below its track count.
inline constexpr int kLongestNoRepeatWindow = kMaxStationTracks - 1;
inline constexpr const char* kMyStationCode = "mysn";
inline constexpr const char* kMyStationName = "MyStation";

class CStation
{
public:
    // The mysn station takes its listening minutes from the settings record and
    // gives them back when destroyed; pass the record for that (may be null).
    CStation(std::string_view code, std::string_view name, int userStationId,
             SettingsRecord* settings = nullptr);
    ~CStation();
    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;

    int trackCount() const { return static_cast<int>(tracks.size()); }
    void clearTracks() { tracks.clear(); }
    bool isMyStation() const { return code == kMyStationCode; }

    std::string code; // four letters
    std::string name;
    int userStationId = 0;
    int noRepeatWindow = 0;                         // 0 or less means 10
    std::vector<std::unique_ptr<TrackInfo>> tracks; // at most kMaxStationTracks
    std::deque<std::unique_ptr<CStationEvent>> schedule;
    int listeningMinutes = 0;

private:
    SettingsRecord* m_settings;
};

// The ordered list of known stations; its order is the stations window's order.
class StationCatalogue
{
public:
    using Stations = std::vector<std::unique_ptr<CStation>>;

    // Exact, case-sensitive look-ups; null when none.
    CStation* FindStationByCode(std::string_view code) const;
    CStation* FindStationByName(std::string_view name) const;
    // The first entry whose code is currentCode, else the first entry, else null.
    CStation* CurrentStationRecord(std::string_view currentCode) const;

    void append(std::unique_ptr<CStation> station);
    void insertFront(std::unique_ptr<CStation> station);
    // Removes and destroys the given entry; no-op when it is not in the catalogue.
    void remove(const CStation* station);

    const Stations& stations() const { return m_stations; }
    Stations& stations() { return m_stations; }
    int size() const { return static_cast<int>(m_stations.size()); }
    bool empty() const { return m_stations.empty(); }

private:
    Stations m_stations;
};

} // namespace velkari
