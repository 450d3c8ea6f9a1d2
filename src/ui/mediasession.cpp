/*
 * Keeps a small picture of what plays and answers the desktop from it. Decoder events write the
 * status, input, length and position; most of them then call changed(), whose listener can fetch
 * the result with mediaState(), built afresh at each call from these members and the ports.
 * Commands take the other way, out through the ports. Covers need several steps: CoverRequested()
 * notes the picture now shown, Tick() waits until another has replaced it and writes that to a
 * file, and removeCoverFile() drops the file when it is out of date.
 */
#include "ui/mediasession.h"

#include "display/imagetarget.h"
#include "local/id3tag.h"
#include "playback/networkinput.h"
#include "playback/playbackcontrol.h"
#include "ports/playbackports.h"
#include "state/playerstate.h"
#include "state/skinlayout.h"
#include "ui/player_window.h"

#include <QUrl>
#include <cstdlib>
#include <filesystem>

namespace velkari {

namespace {

bool isAddress(const std::string& name)
{
    // classify() wants somewhere to put the kind; only its yes or no matters here.
    NetworkInput::Kind kind;
    return NetworkInput::classify(name, kind);
}

} // namespace

std::string MediaSession::coverFolderFor(const std::string& dataDir)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // Only an absolute path to an existing directory is accepted. With the error code a failed
    // lookup gives false instead of an exception, and the data folder is used.
    if (runtime != nullptr && *runtime == '/' && std::filesystem::is_directory(runtime, ec))
        return runtime;
    return dataDir;
}

MediaSession::MediaSession(MediaSessionPorts ports) : m_ports(std::move(ports)) {}

MediaSession::~MediaSession()
{
    removeCoverFile();
}

void MediaSession::changed()
{
    if (m_changed)
        m_changed();
}

MediaState MediaSession::mediaState() const
{
    const ConnectionState& c = m_ports.connection;
    const bool listening = c.playerMode == PlayerMode::ServiceListening;
    MediaState s;
    s.status = m_status;
    if (listening) {
        // Between tracks there may be none: the track fields then stay empty, while canPlay and
        // canPause below remain true.
        if (const TrackInfo* t = c.currentTrack.get()) {
            s.track.id =
                "service_" + std::to_string(m_inputSerial) + "_" + std::to_string(t->trackId);
            s.track.title = t->title;
            s.track.artist = t->artist;
            s.track.album = t->album;
            s.track.artUrl = m_coverUrl;
        }
    } else if (!m_input.empty()) {
        // The serial grows with each input, so the same file opened twice gets two ids, say
        // input_4 and input_5, and counts as a new track.
        s.track.id = "input_" + std::to_string(m_inputSerial);
        if (isAddress(m_input)) {
            // A radio stream names the song it plays and itself; an address that
            // says nothing is named by the address.
            const std::string title = m_ports.streamTitle ? m_ports.streamTitle() : "";
            const std::string name = m_ports.streamName ? m_ports.streamName() : "";
            // The song's title wins, then the station's name, then the address. The station goes
            // into the album only beside a song title, otherwise it would appear twice.
            s.track.title = !title.empty() ? title : !name.empty() ? name : m_input;
            if (!title.empty())
                s.track.album = name;
        } else {
            const Id3Tag& tag = m_ports.fileTag;
            s.track.title = tag.title.empty() ? SongTitleFromInputName(m_input) : tag.title;
            s.track.artist = tag.artist;
            s.track.album = tag.album;
            s.track.lengthUs = m_lengthUs;
            s.positionUs = m_positionUs;
        }
    }
    if (m_ports.volume) {
        if (const std::optional<double> v = m_ports.volume()) {
            s.hasVolume = true;
            s.volume = *v;
        }
    }
    // Listening to the service counts as loaded even with no input name. Seeking and stepping
    // through the playlist are refused in that mode.
    const bool loaded = listening || !m_input.empty();
    s.canPlay = loaded;
    s.canPause = loaded;
    s.canSeek = !listening && m_ports.canSeek && m_ports.canSeek();
    s.canGoNext = !listening && m_ports.playlist.count() > 0;
    s.canGoPrevious = s.canGoNext;
    return s;
}

void MediaSession::Raise()
{
    if (m_ports.raise)
        m_ports.raise();
}

void MediaSession::Quit()
{
    if (m_ports.quit)
        m_ports.quit();
}

void MediaSession::Play()
{
    // The command port is called without a check, unlike the optional ones, so it must be set
    // before a command arrives.
    m_ports.command(skin::PlayButton);
}

void MediaSession::Pause()
{
    // A Pause that comes while paused or stopped sends nothing; PlayPause() is the one that
    // switches.
    if (m_status == MediaStatus::Playing)
        m_ports.command(skin::PauseButton);
}

void MediaSession::PlayPause()
{
    m_ports.command(m_status == MediaStatus::Playing ? skin::PauseButton : skin::PlayButton);
}

void MediaSession::Stop()
{
    m_ports.command(skin::StopButton);
}

void MediaSession::Next()
{
    m_ports.command(skin::NextButton);
}

void MediaSession::Previous()
{
    m_ports.command(skin::PreviousButton);
}

void MediaSession::SetVolume(double volume)
{
    if (m_ports.setVolume)
        m_ports.setVolume(volume);
}

std::optional<int64_t> MediaSession::SetPosition(int64_t positionUs)
{
    // Asks mediaState() so that a seek is accepted under the same rule the desktop was told.
    if (positionUs < 0 || !m_ports.seekTo || !mediaState().canSeek)
        return std::nullopt;
    // A position past the end is ignored, as clients are told to expect.
    if (m_lengthUs && positionUs > *m_lengthUs)
        return std::nullopt;
    // The desktop counts in microseconds, the port in milliseconds: 90500999 becomes 90500, and
    // the place reached is kept as 90500000 if the seek lands exactly there.
    const std::optional<int64_t> at = m_ports.seekTo(positionUs / 1000);
    if (at)
        m_positionUs = *at * 1000;
    return m_positionUs;
}

std::optional<int64_t> MediaSession::SeekBy(int64_t offsetUs)
{
    if (!m_ports.seekTo || !mediaState().canSeek)
        return std::nullopt;
    // A jump back past the start goes to the start: at 5000000 with an offset of -10000000 the sum
    // is -5000 ms, raised to 0.
    const std::optional<int64_t> at =
        m_ports.seekTo(std::max<int64_t>(0, (m_positionUs + offsetUs) / 1000));
    if (!at)
        return std::nullopt;
    m_positionUs = *at * 1000;
    return m_positionUs;
}

void MediaSession::OpenArguments(const std::vector<std::string>& arguments)
{
    if (m_ports.open)
        m_ports.open(arguments);
}

void MediaSession::onPlayerState(int state)
{
    // A code not listed here leaves the status as it was.
    switch (static_cast<PlayerStateCode>(state)) {
    case PlayerStateCode::Playing:
    case PlayerStateCode::NextInput:
        m_status = MediaStatus::Playing;
        break;
    case PlayerStateCode::Paused:
        m_status = MediaStatus::Paused;
        break;
    case PlayerStateCode::Stopped:
    case PlayerStateCode::EndOfInput:
        m_status = MediaStatus::Stopped;
        break;
    }
    changed();
}

void MediaSession::onInputName(const std::string& name)
{
    // An empty name keeps the last input, so its title can still be shown after it has ended.
    if (name.empty())
        return;
    m_input = name;
    ++m_inputSerial;
    // The old length must go, or it would limit SetPosition() for the new input. A duration
    // therefore has to arrive after the name it belongs to.
    m_lengthUs.reset();
    m_positionUs = 0;
    changed();
}

void MediaSession::onElapsedTime(int minutes, int seconds)
{
    // Does not call changed(): the position is simply there for the next mediaState(). 3 minutes 5
    // seconds give 185000000.
    m_positionUs = (int64_t(minutes) * 60 + seconds) * 1000000;
}

void MediaSession::onTrackDuration(uint32_t seconds)
{
    m_lengthUs = int64_t(seconds) * 1000000;
    changed();
}

void MediaSession::CoverRequested()
{
    removeCoverFile();
    m_coverWanted = true;
    // Remembers the picture shown at the time of the request; the new cover is recognised by a
    // different cache key.
    m_ports.cover.read([this](const QImage& image) { m_coverKey = image.cacheKey(); });
}

void MediaSession::CoverReset()
{
    m_coverWanted = false;
    removeCoverFile();
}

void MediaSession::Tick()
{
    if (!m_coverWanted || m_ports.coverFolder.empty())
        return;
    qint64 key = 0;
    m_ports.cover.read([&key](const QImage& image) { key = image.cacheKey(); });
    if (key == m_coverKey)
        return;
    // Cleared before saving, so each request gets one attempt; if the save fails, no address is
    // published.
    m_coverWanted = false;
    // A new name for each picture: clients keep what they read from an address.
    const std::string path =
        m_ports.coverFolder + "/velkari-cover-" + std::to_string(++m_coverSerial) + ".png";
    if (m_ports.cover.snapshot().save(QString::fromStdString(path), "PNG")) {
        m_coverFile = path;
        // Made once: the state is asked for every tick.
        m_coverUrl = QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
        changed();
    }
}

void MediaSession::removeCoverFile()
{
    if (m_coverFile.empty())
        return;
    // The destructor comes through here, so a file that cannot be removed is reported in the error
    // code, not thrown. Both names are forgotten either way.
    std::error_code ec;
    std::filesystem::remove(m_coverFile, ec);
    m_coverFile.clear();
    m_coverUrl.clear();
}

} // namespace velkari
