#pragma once
// What the station catalogue, the presets and the schedule need from the rest of
// the program. Each port is implemented once in production (the connection, the
// player window, the display panel, the banner drawer, the stations window) and
// by a recording fake in tests.
//
// All calls are made on the user-interface thread. A port never takes ownership of
// what it is handed; texts are copied if kept. None of these calls reports failure:
// requests are queued for reliable sending and their loss is the connection's
// business.

#include "state/stationrecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

// The client requests the stations send. Each call builds the request and hands it
// to the connection's reliable sending at once; a call while no socket exists is
// dropped by the connection. Codes are at most four characters (padded with zero
// bytes on the wire); ids that travel as int16 are cut to their low 16 bits there.
class StationRequests
{
public:
    virtual ~StationRequests() = default;
    // Type 6: switch to a station.
    virtual void SendTuneStation(std::string_view code, int userStationId) = 0;
    // Type 8: the track chosen for a track event.
    virtual void SendTrackChosen(int trackId) = 0;
    // Type 11: the track event's track has played for 30 seconds.
    virtual void SendTrackPlayed(int trackId, std::string_view stationCode) = 0;
    // Type 12: at most five records, most minutes first.
    virtual void SendStationUsage(const std::vector<StationUsage>& records) = 0;
    // Type 15: open another listener's public station by its typed name.
    virtual void SendOpenUserStation(std::string_view name) = 0;
    // Type 16: ready for the next schedule event.
    virtual void SendReady() = 0;
    // Type 17: a pane event has started.
    virtual void SendPaneEventStarted(int eventId) = 0;
    // Type 18: a pane recall event has started.
    virtual void SendPaneRecallStarted(int eventId) = 0;
};

// The connection's operation the selection paths need when not connected.
class ConnectionControl
{
public:
    virtual ~ConnectionControl() = default;
    // Starts a login with the current station of the settings record. Returns at
    // once; the answer arrives later through the message handlers.
    virtual void Connect() = 0;
};

inline constexpr int kPresetCount = 5;

// The five latching preset buttons of the player window (ids 1004, 1006, 1008,
// 1009, 1010). Presets are numbered 1 to 5. A click latches the button by itself;
// only the station logic releases it.
class PresetButtons
{
public:
    virtual ~PresetButtons() = default;
    // Labels and tooltips follow the names: a tooltip is added when a preset gains
    // a name, updated when it changes and removed when the name becomes empty.
    virtual void RefreshPresetButtons(const std::array<std::string, kPresetCount>& names) = 0;
    virtual bool IsPresetLatched(int preset) const = 0;
    // Latches or releases the button and redraws it.
    virtual void SetPresetLatched(int preset, bool latched) = 0;
};

// The stations window, while it is open.
class StationsWindow
{
public:
    virtual ~StationsWindow() = default;
    virtual bool IsStationsWindowOpen() const = 0;
    // Sorts the catalogue (Stations::SortCatalogue) and refills the list from it.
    virtual void RefillStationList() = 0;
};

// The display panel as the stations see it.
class StationDisplay
{
public:
    virtual ~StationDisplay() = default;
    // Redraws the station strip from the current station's name.
    virtual void DrawStationName() = 0;
    // Category 0 with repeat 1 for a one-time notice, 16 with repeat 0 for
    // standing information.
    virtual void AddPanelMessage(const std::string& text, int repeat, int category) = 0;
    virtual void RemovePanelMessages(int categoryMask) = 0;
    virtual void ClearTicker() = 0;
};

// The liner pane over the display panel, used by the pane events. The picture is
// fetched by the pane-spot message handling; the pane only shows it.
class LinerPane
{
public:
    virtual ~LinerPane() = default;
    virtual void OpenPane() = 0;
    // Hides the pane; its picture-ready and showing flags are cleared.
    virtual void ClosePane() = 0;
    // Shows the picture once its download has finished.
    virtual void PresentPictureWhenReady() = 0;
    // showing := shown once, so a picture shown earlier comes back at once.
    virtual void ShowAgainIfShownOnce() = 0;
};

// The banner drawer below the face.
class BannerDrawer
{
public:
    virtual ~BannerDrawer() = default;
    // Asks for the next banner (request 19) and marks the current one done.
    virtual void FinishBanner() = 0;
    // Ends a held banner, if any, and asks for the next one.
    virtual void ReleaseBanner() = 0;
};

// Everything above, handed to Stations together. The referenced objects outlive it.
struct StationPorts
{
    StationRequests& requests;
    ConnectionControl& connection;
    PresetButtons& presets;
    StationsWindow& stationsWindow;
    StationDisplay& display;
    LinerPane& linerPane;
    BannerDrawer& banner;
};

} // namespace velkari
