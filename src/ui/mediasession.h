#pragma once
// The player as the desktop's media controls see it (platform/mediaplayer.h), made
// from the objects that know: the decoder's notifications for the playing state,
// the input, its length and position; the connection for the service's track; the
// tag reader for a file's tag; the face's volume slider for the mixer. Commands go
// through the face's own command handler, so the face's rules hold: Next and
// Previous do nothing while listening to the service.
//
// User-interface thread only.

#include "platform/mediaplayer.h"
#include "playback/decoder.h"
#include "playback/playbackcontrol.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velkari {

struct ConnectionState;
struct Id3Tag;
class ImageTarget;
class PlaylistPort;

struct MediaSessionPorts
{
    const ConnectionState& connection;
    const Id3Tag& fileTag; // the tag of the last local file read
    const PlaylistPort& playlist;
    ImageTarget& cover; // the face's cover picture
    // The face's command handler (player window command ids).
    std::function<void(int)> command;
    std::function<void()> raise;
    // The mixer's volume as 0..1; nothing without a mixer.
    std::function<std::optional<double>()> volume;
    std::function<void(double)> setVolume;
    std::function<void(const std::vector<std::string>&)> open;
    // What a typed stream announces: the title it plays (ICY StreamTitle) and
    // its own name (icy-name); empty when it says nothing.
    std::function<std::string()> streamTitle;
    std::function<std::string()> streamName;
    // Where the service track's cover is written for clients to read; empty: none.
    std::string coverFolder;
    // The desktop's Quit: the road a signal takes (everything kept, nobody asked).
    std::function<void()> quit;
    // Whether what plays may seek, and the seek itself (milliseconds from the start;
    // where it went, nothing when it cannot).
    std::function<bool()> canSeek;
    std::function<std::optional<int64_t>(int64_t)> seekTo;
};

class MediaSession final : public MediaPlayerPort, public DecoderEvents, public StreamTextListener
{
public:
    explicit MediaSession(MediaSessionPorts ports);
    ~MediaSession() override;

    // Where the cover handed to the desktop goes: the session's runtime folder when
    // there is one, which the system empties at logout, else the data folder.
    static std::string coverFolderFor(const std::string& dataDir);

    // Called when something the desktop sees may have changed.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // The cover the face shows was asked for anew (a service track) or reset.
    void CoverRequested();
    void CoverReset();
    // Every tick: writes a newly arrived service cover for the clients.
    void Tick();
    // No service cover waits to be written for the clients.
    bool atRest() const { return !m_coverWanted || m_ports.coverFolder.empty(); }

    // MediaPlayerPort
    MediaState mediaState() const override;
    void Raise() override;
    void Quit() override;
    void Play() override;
    void Pause() override;
    void PlayPause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    std::optional<int64_t> SetPosition(int64_t positionUs) override;
    std::optional<int64_t> SeekBy(int64_t offsetUs) override;
    void SetVolume(double volume) override;
    void OpenArguments(const std::vector<std::string>& arguments) override;

    // DecoderEvents
    void onPlayerState(int state) override;
    void onInputName(const std::string& name) override;
    void onElapsedTime(int minutes, int seconds) override;
    void onTrackDuration(uint32_t seconds) override;

    // StreamTextListener
    void streamTextsChanged() override { changed(); }

private:
    void changed();
    void removeCoverFile();

    MediaSessionPorts m_ports;
    std::function<void()> m_changed;
    MediaStatus m_status = MediaStatus::Stopped;
    std::string m_input;
    uint64_t m_inputSerial = 0;
    std::optional<int64_t> m_lengthUs;
    int64_t m_positionUs = 0;

    bool m_coverWanted = false;
    qint64 m_coverKey = 0;
    uint64_t m_coverSerial = 0;
    std::string m_coverFile;
    std::string m_coverUrl; // m_coverFile as the desktop reads it
};

} // namespace velkari
