#pragma once
// Playback control: how a track starts from each of its four sources (a service
// stream, a local file, a typed URL, a playlist entry), the transport commands,
// what the decoder's notifications change, and the values behind the time,
// bit-rate and stereo readouts.
//
// One object, created in app/ and driven on the user-interface thread: command
// handlers and server message handlers call the start operations, the decoder
// player calls the DecoderEvents operations. The one exception is bitRate(), which
// the level meter reads from the decoder's output thread.

#include "playback/decoder.h"
#include "playback/replaygain.h"
#include "ports/displayports.h"
#include "ports/playbackports.h"
#include "ports/protocolports.h"
#include "ports/uiports.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

class Prompts;
struct ConnectionState;
struct SettingsRecord;

// The service marks its stream URLs with this; such an input has no useful name.
inline constexpr std::string_view kServiceStreamMarker = "raved.cgi?";

// The readout title for an input: the part after the last backslash or slash, the
// whole name when it ends in one, the empty string for a service stream; as UTF-8
// even when the file's name is not (FileNameText).
std::string SongTitleFromInputName(const std::string& name);
// Addresses the service may hand us to play: network streams (or nothing), never
// a path on this machine.
bool IsServiceStreamAddress(const std::string& url);
inline constexpr const char* kNotAStreamText =
    "The service sent an address that is not a stream; the track is skipped.";

// Told whenever what a typed internet radio stream says about itself changes: the
// title it plays now (its ICY StreamTitle) or its name (icy-name). Read the new
// values from PlaybackControl::streamTitle() and streamName(). Called on the
// user-interface thread, after the face shows the change.
class StreamTextListener
{
public:
    virtual ~StreamTextListener() = default;
    virtual void streamTextsChanged() = 0;
};

struct PlaybackPorts
{
    DecoderControl* decoder; // the player's control handle; null: no decoder
    DisplayPort& display;
    ServicePort& service;
    TagStep& tags;
    PlaylistPort& playlist;
    Prompts& prompts;
    // Reads the ReplayGain of the file opened ahead off this thread and answers with
    // onGainsAhead; empty: the file's gain applies once its tag is read in its turn.
    std::function<void(const std::string& path)> readGainsAhead = {};
};

// Playback control takes the window's transport commands and the connection's
// decoder requests, and answers the display panel's readouts.
class PlaybackControl final : public DecoderEvents,
                              public PlaybackCommands,
                              public PlaybackPort,
                              public PanelSource
{
public:
    // All referenced objects outlive this one.
    PlaybackControl(ConnectionState& connection, SettingsRecord& settings, PlaybackPorts ports);

    // Start operations.
    // False when the address is refused (the panel says the track is skipped).
    bool PlayServiceStream(const std::string& url) override;
    void PlayLocalFile(const std::string& path) override;
    void PlayUserUrl(const std::string& url) override;
    // Opens the playlist's entry and, when the tag step allows and start is set,
    // plays it and makes the playlist drive the next track. Returns whether the
    // tag step allowed it; false also for an index outside the list.
    bool PlayPlaylistEntry(int index, bool start);
    // A double-clicked line of the playlist window: "Bad playlist." for an index
    // outside the list, else the entry is opened, played when it may be, and becomes
    // current, and the playlist drives the next track either way. Returns false
    // only for the bad index (the window then leaves its lid alone).
    bool startPlaylistEntry(int index);
    // The entry after / before the playlist's current one, wrapping around; the
    // opened entry becomes current even when it may not play.
    void NextEntry(bool play) override;
    void PreviousEntry() override;

    // Transport commands.
    void Play() override;
    void Stop() override;
    void Pause() override;
    // Local files with a known length seek; streams and the service's tracks do not.
    bool canSeek() const;
    // The position in milliseconds from the file's start, kept within its length;
    // the position it went to, or nothing when the input cannot seek.
    std::optional<int64_t> SeekTo(int64_t milliseconds);
    void SeekBy(int seconds) override;
    // The position as the last elapsed time said, in milliseconds.
    int64_t positionMs() const;

    // How loud local files play from their ReplayGain; a new choice applies to the
    // file that plays at once.
    void setReplayGain(const ReplayGainChoice& choice);
    const ReplayGainChoice& replayGain() const { return m_gainChoice; }
    // A local file's tag has been read: when it is the open input's, its gain is
    // what it plays at from here on.
    void onLocalTag(const std::string& path, const ReplayGainValues& values);
    // The gains of a file read ahead: when it is the entry opened ahead, it starts at
    // its own gain at the join.
    void onGainsAhead(const std::string& path, const ReplayGainValues& values);
    // The count direction changed: only the time readout is drawn again.
    void DrawTimeReadout() override;

    // The connection's decoder requests. The service hands us only stream
    // addresses to open; anything else is refused with a panel notice (false).
    bool OpenInput(const std::string& name) override;
    void CloseInput() override;
    void DisconnectReset(const std::string& text) override;
    void ClearLocalTags() override;

    // Called by the service disconnect: no stream, no duration.
    void ResetTrackReadouts() override;

    // The readouts. timeReadout() is empty while listening to the service and
    // while the input has reported no duration.
    PlayerMode playerMode() const override;
    std::optional<TimeReadout> timeReadout() const override;
    int bitRate() const override { return m_bitRate.load(std::memory_order_relaxed); }
    bool stereo() const override { return m_stereo; }
    std::string currentStationName() const override;

    // What the playing typed stream says: the title it plays now and its own name,
    // UTF-8; empty when it says nothing, for any other input and while listening to
    // the service (whose tracks carry their own titles).
    const std::string& streamTitle() const { return m_streamTitle; }
    const std::string& streamName() const { return m_streamName; }
    // Listeners are not owned; remove one before destroying it.
    void addStreamTextListener(StreamTextListener* listener);
    void removeStreamTextListener(StreamTextListener* listener);

    // DecoderEvents.
    void onCommandFailed(int failedCode, int errorCode) override;
    void onPlayerState(int state) override;
    void onInputName(const std::string& name) override;
    void onStreamTitle(const std::string& title) override;
    void onStreamName(const std::string& name) override;
    void onElapsedTime(int minutes, int seconds) override;
    void onTrackDuration(uint32_t seconds) override;
    void onStreamInfo(int16_t bitRate, int channelMode) override;

private:
    void send(const ControlMessage& message);
    // A new input has no position, duration, bit rate or stereo lamp until the
    // decoder says so.
    void openInput(const std::string& name);
    void forgetInputReadouts();
    // Opens the playlist's entry after the current one ahead in the decoder, so that
    // it follows without a gap; addresses are opened when their turn comes.
    void queueNextEntry();
    // The next entry as the list reaches it by itself: whether a failure to open is
    // skipped or said is left as the caller set it.
    void stepToNextEntry(bool play);
    // The entry opened ahead plays now: it becomes current and shows its tag.
    void advanceToQueuedEntry();
    bool listening() const;
    void setStreamTexts(std::string title, std::string name);

    ConnectionState& m_connection;
    SettingsRecord& m_settings;
    PlaybackPorts m_ports;

    int32_t m_durationMinutes = 0;
    int32_t m_durationSeconds = -1; // -1: no duration known
    int32_t m_elapsedMinutes = 0;
    int32_t m_elapsedSeconds = 0;
    std::atomic<int16_t> m_bitRate{0};
    bool m_stereo = false;
    std::string m_inputTitle; // the song title the input's name gave
    std::string m_streamTitle;
    std::string m_streamName;
    std::vector<StreamTextListener*> m_streamTextListeners;
    bool m_inputIsFile = false; // the open input is a local file (it may seek)
    std::string m_inputPath;    // what was opened last (or took over from ahead)
    ReplayGainChoice m_gainChoice;
    std::optional<ReplayGainValues> m_inputGains; // of m_inputPath, once its tag was read
    std::optional<int> m_queuedEntry;             // the playlist entry opened ahead
    std::string m_queuedPath;
    std::optional<ReplayGainValues> m_queuedGains;
    // The playlist moved on by itself: an entry that cannot open is skipped with a
    // notice instead of a box, at most once round the list.
    bool m_autoAdvancing = false;
    int m_skippedInARow = 0;
    int m_playsSinceOpen = 0;
    int m_quietPlayFailures = 0; // "no input" failures still to come from a failed open
};

} // namespace velkari
