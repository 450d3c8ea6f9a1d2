#pragma once
// The state several layers share: the player mode, a track of a station's table,
// the time readout's value, the schedule event base and the connection's fields.
// It includes nothing of the program's own, so everyone may include it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velkari {

enum class PlayerMode : int32_t
{
    Idle = 0,
    UserStream = 2,        // a typed URL is playing
    ServiceConnecting = 3, // connected or connecting, not yet logged in
    ServiceListening = 4,  // logged in: "connected"
};

// Modes 3 and 4 together count as being in the service.
inline bool inService(PlayerMode m)
{
    return m == PlayerMode::ServiceConnecting || m == PlayerMode::ServiceListening;
}

// One track of a station's track table, and the type of the connection's
// current track.
struct TrackInfo
{
    int trackId = 0;         // signed 16-bit on the wire
    int listenersRating = 0; // 0 to 15
    int producerRating = 0;  // 0 to 15
    int userRating = -1;     // 0 to 10, or -1 while not rated
    int artistId = 0;        // signed 16-bit on the wire, 0 when none
    int secondaryId = 0;     // kept from the track information, not used
    std::string title;
    std::string streamUrl;
    std::string album;
    std::string artist;
    std::string artistPageUrl;
    int lastPlayed = 0; // play counter when the track last started, 0 when never
};

// The playing time as the readout shows it (already counted up or down).
struct TimeReadout
{
    int minutes = 0;
    int seconds = 0;
};

// The base of schedule events. Events are created on the heap and owned by one
// holder at a time: a station's schedule queue, then the connection's running slot.
class CStationEvent
{
public:
    explicit CStationEvent(int eventId) : m_eventId(eventId) {}
    virtual ~CStationEvent() = default;

    // Whether the event shows the liner pane over the display.
    virtual int UsesPane() const { return 0; }
    // Every 50 ms while the event runs.
    virtual void Tick() {}
    // When Tick has something to do next (see the clock's DueIn); by default
    // every tick.
    virtual std::optional<int64_t> nextDue() const { return 0; }
    // When the event leaves the queue.
    virtual void Start() = 0;
    // When the next event has started, or the connection closes during a pane event.
    virtual void Finish() = 0;

    int eventId() const { return m_eventId; }

private:
    int m_eventId;
};

// The connection's fields that other subsystems read and write: the current track,
// the stream of the last service track, the account and event flags and the
// running schedule event. CServerSocket owns one; the schedule, playback control
// and the account flow are handed a reference.
struct ConnectionState
{
    PlayerMode playerMode = PlayerMode::Idle;
    std::unique_ptr<TrackInfo> currentTrack; // null after Connect and Disconnect
    std::string currentStreamUrl;            // emptied by Connect
    std::string playRetryUsed;               // non-empty once the one retry is spent
    bool existingAccountLogin = false;
    bool eventRunning = false;
    bool firstStationInfo = false; // true after Connect, cleared by the first station info
    std::unique_ptr<CStationEvent> runningEvent; // replacing it destroys the previous one

    bool connected() const { return playerMode == PlayerMode::ServiceListening; }
    bool inService() const { return velkari::inService(playerMode); }
};

} // namespace velkari
