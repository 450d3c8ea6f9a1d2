#pragma once
// What playback control and the tag step need from their neighbours: the display
// panel, the service connection with its schedule, the ID3 tag step and the
// playlist. The display panel, the connection, the tag reader and the playlist
// implement them; tests use recording fakes.
//
// Every call is made on the user-interface thread, returns at once and never
// takes ownership of its arguments. None of these calls reports a failure back:
// the owner shows its own errors.

#include <cstdint>
#include <optional>
#include <string>

namespace velkari {

// Panel message categories: 0 with repeat 1 for one-time notices, 16 with repeat 0
// for standing information about the current track.
inline constexpr int kPanelCategoryNotice = 0;
inline constexpr int kPanelCategoryTrack = 16;

// The panel calls share their signatures with the stations' StationDisplay, so
// one display panel object serves both.
class DisplayPort
{
public:
    virtual ~DisplayPort() = default;
    // Queues a message area page; repeat 0 keeps it until it is withdrawn.
    virtual void AddPanelMessage(const std::string& text, int repeat, int category) = 0;
    // Withdraws every queued page whose category shares a bit with mask.
    virtual void RemovePanelMessages(int mask) = 0;
    // Redraws the whole panel from the current state (readouts, ticker, messages).
    virtual void RefreshDisplayPanel() = 0;
    // Redraws only the time readout (TimeReadoutValue decides what it shows).
    virtual void DrawTimeReadout() = 0;
    // Empties the headline, artist, album and song fields of the ticker.
    virtual void ClearTicker() = 0;
    virtual void SetSong(const std::string& text) = 0;
};

class ServicePort
{
public:
    virtual ~ServicePort() = default;
    // Leaves the service: stops the decoder when it was listening, resets the
    // stream readouts and sets the player mode to Idle. Harmless when not connected.
    virtual void Disconnect() = 0;
    // Starts the current station's next queued schedule event, if any.
    virtual void StartNextEvent() = 0;
};

class TagStep
{
public:
    virtual ~TagStep() = default;
    // Reads the tag of the local file or address about to play, posts its lines to
    // the message area and answers whether the input may be played (false: a local
    // file that cannot be opened).
    virtual bool ReadId3Tag(const std::string& pathOrAddress) = 0;
    // Leaving the service forgets the local file's tag.
    virtual void ClearLocalTags() = 0;
};

class PlaylistPort
{
public:
    virtual ~PlaylistPort() = default;
    virtual int count() const = 0;
    // Index of the entry the playlist opened last; -1 for none. May lie outside the
    // list after entries were deleted: callers wrap it.
    virtual int current() const = 0;
    virtual void setCurrent(int index) = 0;
    // The entry's path or address; nullopt for an index outside the list.
    virtual std::optional<std::string> entry(int index) const = 0;
};

} // namespace velkari
