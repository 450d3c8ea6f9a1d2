#pragma once
// What the stations window does with the user's choices. The window maps mouse
// and keys onto these and closes itself when one says so. User-interface thread.

#include <optional>
#include <string>

namespace velkari {

class CStation;
class Stations;

// A station as a preset keeps it. A drag holds one of these, not the catalogue
// entry, which a server message may destroy while the drag is under way.
struct StationChoice
{
    std::string code;
    std::string name;
    int userStationId = 0;
};

class StationsWindowActions
{
public:
    explicit StationsWindowActions(Stations& stations) : m_stations(stations) {}

    // The station shown at a list row (the catalogue's order), or null after the
    // message that list and catalogue disagree.
    CStation* stationAt(int row);
    // Double-click on a row: listen to that station. Returns true: the window closes.
    bool listenTo(int row);
    // A preset button of the window (1 to 5); true when the window closes.
    bool presetClicked(int preset);
    // stationAt as a choice; nothing after the message.
    std::optional<StationChoice> choiceAt(int row);
    // A station dropped on a preset (1 to 5); null when the drag lost its station.
    void assignPreset(int preset, const StationChoice* station);
    // "Open User Station...": false (after the message) while not connected.
    bool mayOpenUserStation();
    // The name typed into "Open Public Station"; true when the window closes.
    bool openUserStation(const std::string& name);
    std::string lastUserStationName() const;

private:
    Stations& m_stations;
};

} // namespace velkari
