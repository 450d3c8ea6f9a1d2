/*
 * Sets up the station logic on its state objects, with a fake clock and recording prompts and
 * ports in place of the outside world. Tests fill the settings and catalogue through the helpers,
 * call stations, then read the state back or take the recorded calls. The stations made here point
 * to the same settings record that the logic uses.
 */
#pragma once
// A fresh world for the station logic: settings, catalogue, connection state,
// play history, a fake clock, recording prompts and ports.

#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "stations/playhistory.h"
#include "stations/stations.h"
#include "support/fakeclock.h"
#include "support/recordingprompts.h"
#include "support/recordingstationports.h"

#include <cstring>
#include <string>
#include <vector>

namespace velkari::test {

struct StationWorld
{
    // Zero bytes leave the text fields empty and the presets unset until a test fills them.
    StationWorld() { std::memset(&settings, 0, sizeof settings); }

    CStation& addStation(std::string_view code, std::string_view name, int userStationId = 0)
    {
        // The station is given the address of settings, so the world must stay in place while its
        // stations live.
        catalogue.append(std::make_unique<CStation>(code, name, userStationId, &settings));
        return *catalogue.stations().back();
    }
    void setPreset(int preset, std::string_view code, std::string_view name, int id = 0)
    {
        // Presets count from 1 and the array from 0, so a preset of 0 would index before the
        // array.
        StationRef& ref = settings.presets[preset - 1];
        setField(ref.code, code);
        setField(ref.name, name);
        ref.userStationId = id;
    }
    void setCurrent(std::string_view code, std::string_view name, int id = 0)
    {
        setField(settings.currentStation.code, code);
        setField(settings.currentStation.name, name);
        settings.currentStation.userStationId = id;
    }
    void goOnline() { connection.playerMode = PlayerMode::ServiceListening; }
    std::string presetName(int preset) const
    {
        return fieldText(settings.presets[preset - 1].name);
    }
    std::string presetCode(int preset) const
    {
        return fieldText(settings.presets[preset - 1].code);
    }
    std::vector<std::string> catalogueNames() const
    {
        std::vector<std::string> names;
        for (const auto& s : catalogue.stations())
            names.push_back(s->name);
        return names;
    }

    SettingsRecord settings;
    StationCatalogue catalogue;
    ConnectionState connection;
    PlayHistory history;
    FakeClock clock;
    RecordingPrompts prompts;
    RecordingStationPorts recorder;
    // Declared last because it is built from the members above, which are initialised in
    // declaration order.
    Stations stations{settings, catalogue, connection, history, clock, prompts, recorder.ports()};
};

// A track table record as the station information message carries it.
inline void putTrackRecord(std::vector<uint8_t>& out, int trackId, int listeners, int producer,
                           int artistId)
{
    // The low byte goes first, in two's complement: -2 gives fe ff.
    out.push_back(static_cast<uint8_t>(trackId & 0xff));
    out.push_back(static_cast<uint8_t>((trackId >> 8) & 0xff));
    // Both ratings share one byte and must be 0 to 15: listeners 15 and producer 3 give f3.
    out.push_back(static_cast<uint8_t>((listeners << 4) | producer));
    out.push_back(static_cast<uint8_t>(artistId & 0xff));
    out.push_back(static_cast<uint8_t>((artistId >> 8) & 0xff));
}

} // namespace velkari::test
