#pragma once
// The station catalogue's operations, the presets and the station schedule with
// its track selection. The application creates one Stations object for the run and
// hands it to the connection's message handlers, the player window and the
// stations window. Everything here runs on the user-interface thread.

#include "ports/stationsports.h"
#include "ports/uiports.h"
#include "state/stationrecords.h"
#include "stations/station.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkari {

class Clock;
class Prompts;
struct ConnectionState;
class PlayHistory;
struct SettingsRecord;

// Schedule event kinds of the schedule message.
enum class ScheduleEventKind : int
{
    Track = 0,
    Pane = 1,
    PaneRecall = 2
};

inline constexpr int kTrackRecordSize = 5;
inline constexpr int kTrackPlayedSeconds = 30;
inline constexpr int kDefaultNoRepeatWindow = 10;

// The one-line description of a known station code; empty for any other code.
std::string StationDescription(std::string_view code);

// Loads a received track table into the station: trackCount becomes the count,
// capped at 256 and at the number of whole 5-byte records present. Slots below it
// keep their TrackInfo objects (texts stay) and get new ids, ratings and artist.
// The caller applies the play history afterwards.
void LoadTrackTable(CStation& station, int count, std::span<const uint8_t> records);

// The usage report: the (at most five) stations with the most listening minutes,
// most first; stations with equal minutes keep their catalogue order.
std::vector<StationUsage> StationUsageReport(const StationCatalogue& catalogue);

// Sorts the catalogue by display name, case-insensitively in the collation of the
// user's locale (QCollator on the default QLocale, which is the system locale unless
// the program sets another). The sort is stable: equal names keep their order.
void SortCatalogue(StationCatalogue& catalogue);

class Stations final : public StationCommands
{
public:
    // history is the play history the track tables take lastPlayed and the user's
    // ratings from. All references must outlive this object.
    Stations(SettingsRecord& settings, StationCatalogue& catalogue, ConnectionState& connection,
             PlayHistory& history, const Clock& clock, Prompts& prompts, StationPorts ports);
    Stations(const Stations&) = delete;
    Stations& operator=(const Stations&) = delete;

    // --- called by the server message handlers -----------------------------------
    // The station list message, once per message with all its records.
    void ApplyStationList(const std::vector<StationListEntry>& entries);
    // The station information message: makes the station current, loads its table
    // (trackCount records of 5 bytes; surplus bytes are ignored) and sends ready.
    void ApplyStationInfo(std::string_view code, std::string_view name, int userStationId,
                          int noRepeatWindow, int trackCount, std::span<const uint8_t> trackTable);
    // The server reports that a station no longer exists.
    void RemoveStation(std::string_view code, int userStationId);
    // The schedule message; an unknown kind queues nothing.
    void EnqueueEvent(int kind, int eventId);
    // Starts the next queued event of the current station. Also called when the
    // stream ends while connected.
    void StartNextEvent();
    // Called once a minute while connected.
    void TickListeningMinute();
    // Sends the usage report (request 12); the connection calls this before the
    // goodbye.
    void sendStationUsage();

    // --- called by the user interface --------------------------------------------
    void SetCurrentStation(std::string_view code, std::string_view name, int userStationId);
    void SelectStationByName(std::string_view name);
    // preset is 1 to 5; the button has latched itself already.
    void OnPresetClicked(int preset) override;
    void RefreshPresetButtons() override;
    void SyncPresetButtons() override;
    // The running event's tick, every 50 ms of the player window's timer.
    void tickRunningEvent();
    bool eventRunning() const { return m_connection.runningEvent != nullptr; }
    // When the running event's tick has something to do next.
    std::optional<int64_t> runningEventDue() const
    {
        return m_connection.runningEvent ? m_connection.runningEvent->nextDue() : std::nullopt;
    }
    // Whether the running event shows the liner pane.
    bool runningEventUsesPane() const;

    // --- track selection -----------------------------------------------------------
    // The weight of a track in the draw (0 leaves it out).
    int Weight(const TrackInfo& track, int window, bool avoidArtist) const;
    // Draws a track of the station's table; null when the table is empty. The
    // chosen track's artist becomes the last artist.
    TrackInfo* PickTrack(CStation& station);
    // The draw's random numbers come from a generator seeded once from the clock;
    // a test may seed it, or hand in its own draw of a value in [0, total).
    void seedTrackDraw(uint32_t seed) { m_random.seed(seed); }
    void setTrackDraw(std::function<int(int total)> draw) { m_draw = std::move(draw); }

    // The catalogue entry of the current station, or the first entry, or null.
    CStation* CurrentStationRecord() const;

    SettingsRecord& settings() { return m_settings; }
    StationCatalogue& catalogue() { return m_catalogue; }
    ConnectionState& connection() { return m_connection; }
    const Clock& clock() const { return m_clock; }
    Prompts& prompts() { return m_prompts; }
    StationPorts& ports() { return m_ports; }

private:
    bool connected() const;
    void refillStationsWindow();
    int weightSum(const CStation& station, int window, bool avoidArtist) const;

    SettingsRecord& m_settings;
    StationCatalogue& m_catalogue;
    ConnectionState& m_connection;
    PlayHistory& m_history;
    const Clock& m_clock;
    Prompts& m_prompts;
    StationPorts m_ports;
    std::mt19937 m_random;
    std::function<int(int total)> m_draw;
};

} // namespace velkari
