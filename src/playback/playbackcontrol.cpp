/*
 * Turns requests to play something into decoder messages, and decoder notifications into readouts,
 * playlist steps and error reports. A start operation leaves the service if it must, then
 * openInput() clears what was known of the old input and sends the open, and a Play follows when
 * the tag step allows it. Playlist entries are also opened ahead by queueNextEntry(), and
 * advanceToQueuedEntry() takes over when the decoder reaches them. Failures arrive later through
 * onCommandFailed(), which relies on the Play counters and m_autoAdvancing to choose between
 * silence, a panel notice and a box.
 */
#include "playback/playbackcontrol.h"
#include "platform/translation.h"

#include "platform/filenametext.h"
#include "platform/prompts.h"
#include "playback/networkinput.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"

#include <algorithm>
#include <utility>

namespace velkari {

std::string SongTitleFromInputName(const std::string& name)
{
    if (name.find(kServiceStreamMarker) != std::string::npos)
        return {};
    // A backslash wins over a slash, which is looked for only when there is no backslash:
    // "C:\music\a/b.mp3" gives "a/b.mp3".
    std::size_t cut = name.rfind('\\');
    if (cut == std::string::npos)
        cut = name.rfind('/');
    if (cut != std::string::npos && cut + 1 < name.size())
        return FileNameText(name.substr(cut + 1));
    return FileNameText(name);
}

PlaybackControl::PlaybackControl(ConnectionState& connection, SettingsRecord& settings,
                                 PlaybackPorts ports)
    : m_connection(connection), m_settings(settings), m_ports(ports)
{
}

// Every message goes through here so that the Plays sent since the last open are counted;
// onCommandFailed() needs that number to know how many follow-up failures to expect.
void PlaybackControl::send(const ControlMessage& message)
{
    if (message.code == ControlCode::Play)
        ++m_playsSinceOpen;
    SendControl(m_ports.decoder, message);
}

// The path and the cleared gains are in place before the tag step runs, because onLocalTag()
// accepts a tag only for m_inputPath and only while no gains are held.
void PlaybackControl::openInput(const std::string& name)
{
    forgetInputReadouts();
    m_queuedEntry.reset(); // the decoder forgets it with the open
    m_inputPath = name;
    m_inputGains.reset();
    send(ControlMessage::OpenInput(name));
}

void PlaybackControl::forgetInputReadouts()
{
    setStreamTexts({}, {});
    m_durationMinutes = 0;
    // Minus one means unknown, which empties timeReadout() and makes canSeek() false; zero would
    // read as a real length.
    m_durationSeconds = -1;
    m_elapsedMinutes = 0;
    m_elapsedSeconds = 0;
    // Until the new input's stream info arrives (it never does when the input
    // fails), the readouts would still describe the old one.
    m_bitRate.store(0, std::memory_order_relaxed);
    m_stereo = false;
    m_playsSinceOpen = 0;
    m_quietPlayFailures = 0;
}

// Relies on the playlist's current entry being set already, so callers do that first. In a list of
// five, current 4 wraps to 0, and no current entry (-1) also gives 0. A list of one queues the
// same entry again.
void PlaybackControl::queueNextEntry()
{
    const uint32_t count = static_cast<uint32_t>(m_ports.playlist.count());
    if (!m_settings.playlistActive || count == 0 || listening())
        return;
    const auto next =
        static_cast<int>((static_cast<uint32_t>(m_ports.playlist.current()) + 1) % count);
    const std::optional<std::string> entry = m_ports.playlist.entry(next);
    NetworkInput::Kind kind;
    if (!entry || NetworkInput::classify(*entry, kind))
        return;
    m_queuedEntry = next;
    m_queuedPath = *entry;
    m_queuedGains.reset();
    send(ControlMessage::OpenNextInput(*entry));
    if (m_ports.readGainsAhead)
        m_ports.readGainsAhead(*entry);
}

// Runs when the decoder has already moved on to the queued input, so nothing is opened or played
// here; only the bookkeeping catches up.
void PlaybackControl::advanceToQueuedEntry()
{
    if (!m_queuedEntry)
        return;
    int index = *m_queuedEntry;
    m_queuedEntry.reset();
    // The list may have been edited since: the entry is found by its path.
    if (m_ports.playlist.entry(index) != m_queuedPath) {
        // If entry 3 moved up to 2 because an earlier line was removed, the search finds it there.
        // With duplicates the first match is taken, and if the path is gone index ends at count(),
        // leaving the current entry as it was.
        for (index = 0; index < m_ports.playlist.count(); ++index) {
            if (m_ports.playlist.entry(index) == m_queuedPath)
                break;
        }
    }
    forgetInputReadouts();
    m_inputPath = m_queuedPath;
    // Read ahead, the gain is the engine's already; its tag in its turn changes nothing.
    m_inputGains = std::exchange(m_queuedGains, std::nullopt);
    if (index < m_ports.playlist.count())
        m_ports.playlist.setCurrent(index);
    // The answer is ignored because the file plays already. m_inputPath has to be set by now for
    // the tag to be matched to it.
    m_ports.tags.ReadId3Tag(m_queuedPath);
    queueNextEntry();
}

// Narrower than inService(), which also holds while a login is still under way.
bool PlaybackControl::listening() const
{
    return m_connection.playerMode == PlayerMode::ServiceListening;
}

bool IsServiceStreamAddress(const std::string& url)
{
    // An empty name opens nothing; the decoder reports it like any failed open.
    NetworkInput::Kind kind;
    return url.empty() || NetworkInput::classify(url, kind);
}

// The address is kept in the connection so that onCommandFailed() can open the same stream again
// after a failed Play.
bool PlaybackControl::PlayServiceStream(const std::string& url)
{
    if (!IsServiceStreamAddress(url)) {
        m_ports.display.AddPanelMessage(kNotAStreamText, 1, kPanelCategoryNotice);
        return false;
    }
    // The decoder replaces its input, so nothing is stopped first.
    m_connection.currentStreamUrl = url;
    openInput(url);
    send(ControlMessage::Play());
    return true;
}

// Clearing m_autoAdvancing makes a failed open show a box, since the user picked this file. When
// the tag step refuses, the file stays open but does not play.
void PlaybackControl::PlayLocalFile(const std::string& path)
{
    m_autoAdvancing = false;
    if (m_connection.inService())
        m_ports.service.Disconnect();
    openInput(path);
    if (m_ports.tags.ReadId3Tag(path))
        send(ControlMessage::Play());
    m_settings.playlistActive = 0;
}

// The mode is set after the disconnect and the open. From then on currentStationName() answers
// with the stream's own name instead of the service's station.
void PlaybackControl::PlayUserUrl(const std::string& url)
{
    m_autoAdvancing = false;
    if (m_connection.inService())
        m_ports.service.Disconnect();
    m_ports.display.RemovePanelMessages(kPanelCategoryTrack);
    openInput(url);
    send(ControlMessage::Play());
    m_ports.display.RefreshDisplayPanel();
    setField(m_settings.lastUrl, url);
    m_connection.playerMode = PlayerMode::UserStream;
}

// Leaves the playlist's current entry alone; callers set it afterwards, and only then may they
// call queueNextEntry(). With start false the entry is opened but not played, and the return value
// still tells what the tag step said.
bool PlaybackControl::PlayPlaylistEntry(int index, bool start)
{
    const std::optional<std::string> entry = m_ports.playlist.entry(index);
    if (!entry)
        return false;
    // An entry started while the login is still under way would be replaced by the
    // station as soon as it completes: it leaves the service as well.
    if (listening() || (start && m_connection.inService()))
        m_ports.service.Disconnect();
    openInput(*entry);
    const bool mayPlay = m_ports.tags.ReadId3Tag(*entry);
    if (mayPlay && start) {
        send(ControlMessage::Play());
        m_settings.playlistActive = 1;
    }
    return mayPlay;
}

bool PlaybackControl::startPlaylistEntry(int index)
{
    m_autoAdvancing = false;
    if (index < 0 || index >= m_ports.playlist.count()) {
        m_ports.prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "Bad playlist.")));
        return false;
    }
    const bool played = PlayPlaylistEntry(index, true);
    // Set again here because PlayPlaylistEntry() does so only when the entry may play, while a
    // chosen line makes the list drive on in either case.
    m_settings.playlistActive = 1;
    m_ports.playlist.setCurrent(index);
    if (played)
        queueNextEntry();
    return true;
}

// Unsigned arithmetic as the playlist always counted: no current entry (-1) makes
// Next open the first entry and Previous the one before the last.
void PlaybackControl::NextEntry(bool play)
{
    // Asked for (the face, the playlist window): a failure to open is said in a box.
    m_autoAdvancing = false;
    stepToNextEntry(play);
}

void PlaybackControl::stepToNextEntry(bool play)
{
    const uint32_t count = static_cast<uint32_t>(m_ports.playlist.count());
    if (count == 0)
        return;
    const uint32_t next = (static_cast<uint32_t>(m_ports.playlist.current()) + 1) % count;
    // PlayPlaylistEntry() can return true for an entry that was merely opened, so play is tested
    // too; nothing is queued behind an entry that is not playing.
    const bool played = PlayPlaylistEntry(static_cast<int>(next), play) && play;
    m_ports.playlist.setCurrent(static_cast<int>(next));
    if (played)
        queueNextEntry();
}

void PlaybackControl::PreviousEntry()
{
    m_autoAdvancing = false;
    const uint32_t count = static_cast<uint32_t>(m_ports.playlist.count());
    if (count == 0)
        return;
    if (listening())
        m_ports.service.Disconnect();
    // Adding count first keeps the subtraction from wrapping below zero: with five entries,
    // current 0 gives (5 + 0 - 1) % 5 = 4, whereas 0 - 1 in 32 bits would leave remainder 0.
    const uint32_t previous =
        (count + static_cast<uint32_t>(m_ports.playlist.current()) - 1) % count;
    const bool played = PlayPlaylistEntry(static_cast<int>(previous), true);
    m_ports.playlist.setCurrent(static_cast<int>(previous));
    if (played)
        queueNextEntry();
}

void PlaybackControl::Play()
{
    send(ControlMessage::Play());
}

void PlaybackControl::Stop()
{
    send(ControlMessage::Stop());
}

void PlaybackControl::Pause()
{
    send(ControlMessage::Pause());
}

// Sent even when the result is 0 dB, since an earlier choice may have set another gain. Before the
// tag is read there is nothing to compute, and onLocalTag() will use the new choice.
void PlaybackControl::setReplayGain(const ReplayGainChoice& choice)
{
    m_gainChoice = choice;
    if (m_inputGains)
        send(ControlMessage::SetGain(ReplayGainDb(m_gainChoice, *m_inputGains), false));
}

// Answers come later from another thread's work, so one for an entry no longer queued is dropped.
void PlaybackControl::onGainsAhead(const std::string& path, const ReplayGainValues& values)
{
    if (!m_queuedEntry || path != m_queuedPath || listening())
        return;
    // Kept even at 0 dB: advanceToQueuedEntry() hands the values to m_inputGains, where a later
    // setReplayGain() finds them.
    m_queuedGains = values;
    const double db = ReplayGainDb(m_gainChoice, values);
    if (db != 0.0)
        send(ControlMessage::SetGain(db, true));
}

// Only the first tag for an input counts. Gains that were read ahead already fill m_inputGains, so
// the tag read at the join sends nothing.
void PlaybackControl::onLocalTag(const std::string& path, const ReplayGainValues& values)
{
    if (path.empty() || path != m_inputPath || listening() || m_inputGains)
        return;
    m_inputGains = values;
    const double db = ReplayGainDb(m_gainChoice, values);
    if (db != 0.0)
        send(ControlMessage::SetGain(db, false));
}

// A reported length of 0:00 is known but leaves nowhere to go, so it does not count as seekable.
bool PlaybackControl::canSeek() const
{
    return m_inputIsFile && !listening() && m_durationSeconds >= 0 &&
           (m_durationMinutes > 0 || m_durationSeconds > 0);
}

int64_t PlaybackControl::positionMs() const
{
    return (int64_t(m_elapsedMinutes) * 60 + m_elapsedSeconds) * 1000;
}

// For a file of 3:25 the limit is 205000 ms, so asking for 300000 goes to 205000 and the readout
// shows 3:25 at once, without waiting for the decoder's next elapsed time. The message carries 32
// bits, hence the second limit.
std::optional<int64_t> PlaybackControl::SeekTo(int64_t milliseconds)
{
    if (!canSeek())
        return std::nullopt;
    // The length is known in whole seconds here: its last fraction of a second is left
    // out; the engine goes to the millisecond asked for.
    const int64_t lengthMs = (int64_t(m_durationMinutes) * 60 + m_durationSeconds) * 1000;
    const int64_t to = std::clamp<int64_t>(milliseconds, 0, lengthMs);
    send(ControlMessage::SeekTo(int32_t(std::min<int64_t>(to, INT32_MAX))));
    m_elapsedMinutes = int32_t(to / 60000);
    m_elapsedSeconds = int32_t(to / 1000 % 60);
    m_ports.display.DrawTimeReadout();
    return to;
}

// Starts from the last whole second reported. Going back past the start ends at 0, because
// SeekTo() clamps negative positions.
void PlaybackControl::SeekBy(int seconds)
{
    SeekTo(positionMs() + int64_t(seconds) * 1000);
}

void PlaybackControl::DrawTimeReadout()
{
    m_ports.display.DrawTimeReadout();
}

// Unlike the private openInput(), this only checks the address and passes it on; the readouts,
// input path and Play counters stay as they are.
bool PlaybackControl::OpenInput(const std::string& name)
{
    if (!IsServiceStreamAddress(name)) {
        m_ports.display.AddPanelMessage(kNotAStreamText, 1, kPanelCategoryNotice);
        return false;
    }
    send(ControlMessage::OpenInput(name));
    return true;
}

void PlaybackControl::CloseInput()
{
    send(ControlMessage::CloseInput());
}

void PlaybackControl::DisconnectReset(const std::string& text)
{
    send(ControlMessage::DisconnectReset(text));
}

void PlaybackControl::ClearLocalTags()
{
    m_ports.tags.ClearLocalTags();
}

PlayerMode PlaybackControl::playerMode() const
{
    return m_connection.playerMode;
}

std::string PlaybackControl::currentStationName() const
{
    if (playerMode() == PlayerMode::UserStream)
        return streamName();
    return fieldText(m_settings.currentStation.name);
}

void PlaybackControl::ResetTrackReadouts()
{
    m_bitRate.store(0, std::memory_order_relaxed);
    m_durationSeconds = -1;
}

// With 3:10 in length and 1:25 elapsed, the differences are 2 and -15, and borrowing a minute
// gives 1:45. At 3:12 elapsed the borrow gives -1 minutes, shown as 0:00.
std::optional<TimeReadout> PlaybackControl::timeReadout() const
{
    if (listening() || m_durationSeconds < 0)
        return std::nullopt;
    if (!m_settings.showRemainingTime)
        return TimeReadout{m_elapsedMinutes, m_elapsedSeconds};
    int minutes = m_durationMinutes - m_elapsedMinutes;
    int seconds = m_durationSeconds - m_elapsedSeconds;
    if (seconds < 0) {
        seconds += 60;
        minutes -= 1;
    }
    // A position past the reported length (an estimated duration) counts as the end.
    if (minutes < 0)
        return TimeReadout{0, 0};
    return TimeReadout{minutes, seconds};
}

// The order of the cases matters: expected failures are swallowed first, then the playlist's own
// skips, then the one silent retry, and what is left leaves the service and may show a box.
void PlaybackControl::onCommandFailed(int failedCode, int errorCode)
{
    if (failedCode == static_cast<int>(ControlCode::OpenNextInput)) {
        // Not opened ahead: its turn opens it again, and says why if it fails then.
        m_queuedEntry.reset();
        return;
    }
    const bool failedPlay = failedCode == static_cast<int>(ControlCode::Play);
    // The Plays sent after an open that failed find no input; the open's box said why.
    if (failedPlay && errorCode == static_cast<int>(DecoderError::NoInput) &&
        m_quietPlayFailures > 0) {
        --m_quietPlayFailures;
        return;
    }
    if (failedCode == static_cast<int>(ControlCode::OpenInput) && m_autoAdvancing &&
        m_settings.playlistActive && !m_connection.inService()) {
        // Nobody chose this entry just now: the panel says why and the list goes on.
        const int pendingPlays = m_playsSinceOpen;
        m_ports.display.AddPanelMessage(Message(QT_TRANSLATE_NOOP("Messages", "Skipped %1:"),
                                                SongTitleFromInputName(m_inputPath)) +
                                            " " + DecoderErrorString(errorCode),
                                        1, kPanelCategoryNotice);
        // The count stops a list in which nothing opens: with three entries, the first two
        // failures step on and the third does not. onInputName() resets it once an entry opens.
        if (++m_skippedInARow < m_ports.playlist.count())
            stepToNextEntry(true);
        // Added after the step, so that the reset done by the new open does not erase it.
        m_quietPlayFailures += pendingPlays;
        return;
    }
    if (failedCode == static_cast<int>(ControlCode::OpenInput))
        m_quietPlayFailures = m_playsSinceOpen;
    // The string serves as a flag: empty means the retry is unspent. It is marked before
    // reopening, so a second failure falls through to the disconnect and the box.
    if (failedPlay && m_connection.inService() && m_connection.playRetryUsed.empty()) {
        // Once per connection a failed stream is opened again without a word.
        m_connection.playRetryUsed.push_back('1');
        openInput(m_connection.currentStreamUrl);
        send(ControlMessage::Play());
        return;
    }
    if (m_connection.inService())
        m_ports.service.Disconnect();
    // Commands other than Play and OpenInput leave this null, and their failure shows no box.
    const char* title = nullptr;
    if (failedPlay)
        title = "Cannot Play";
    else if (failedCode == static_cast<int>(ControlCode::OpenInput))
        title = "Cannot Open Input";
    if (title)
        m_ports.prompts.messageBox(std::string(title) + "\n" + DecoderErrorString(errorCode));
}

// An input with a successor opened ahead ends in NextInput, the others in EndOfInput. While
// listening, the service chooses what comes next, so the playlist is not touched.
void PlaybackControl::onPlayerState(int state)
{
    switch (static_cast<PlayerStateCode>(state)) {
    case PlayerStateCode::EndOfInput:
        if (listening()) {
            m_ports.service.StartNextEvent();
            return;
        }
        // A finished file stays loaded at its start; a playlist moves on.
        send(ControlMessage::Seek(0, 1));
        if (m_settings.playlistActive) {
            // Must be set before the step, so that an entry that fails to open is skipped with a
            // notice.
            m_autoAdvancing = true;
            stepToNextEntry(true);
        }
        return;
    case PlayerStateCode::NextInput:
        if (!listening())
            advanceToQueuedEntry();
        return;
    case PlayerStateCode::Stopped:
        m_stereo = false;
        m_ports.display.RefreshDisplayPanel();
        return;
    default:
        return;
    }
}

// Decides whether the input may seek and what the ticker shows. A stream title that came before
// the name is kept in preference to the title made from the address.
void PlaybackControl::onInputName(const std::string& name)
{
    if (listening()) {
        m_ports.display.RefreshDisplayPanel();
        return;
    }
    if (name.empty())
        return;
    NetworkInput::Kind kind;
    m_inputIsFile = !NetworkInput::classify(name, kind);
    m_inputTitle = SongTitleFromInputName(name);
    m_skippedInARow = 0; // this one opened
    m_ports.display.ClearTicker();
    m_ports.display.SetSong(m_streamTitle.empty() ? m_inputTitle : m_streamTitle);
    m_ports.display.RefreshDisplayPanel();
}

void PlaybackControl::onStreamTitle(const std::string& title)
{
    if (listening() || title == m_streamTitle)
        return;
    // The ticker starts over with the new title; a stream that stops naming its
    // songs shows the address's title again.
    m_ports.display.ClearTicker();
    m_ports.display.SetSong(title.empty() ? m_inputTitle : title);
    setStreamTexts(title, m_streamName);
}

void PlaybackControl::onStreamName(const std::string& name)
{
    if (listening() || name == m_streamName)
        return;
    setStreamTexts(m_streamTitle, name);
}

// Both texts are taken by value, so callers can pass the current member for the one that does not
// change. The members are updated before any listener is told, as listeners read them back.
void PlaybackControl::setStreamTexts(std::string title, std::string name)
{
    if (title == m_streamTitle && name == m_streamName)
        return;
    const bool nameChanged = name != m_streamName;
    m_streamTitle = std::move(title);
    m_streamName = std::move(name);
    if (nameChanged)
        m_ports.display.RefreshDisplayPanel(); // the station strip names the stream
    // A listener may add or remove listeners while being called. The copy keeps the loop valid,
    // and the search skips one removed meanwhile, which may no longer exist; one added meanwhile
    // waits for the next change.
    const std::vector<StreamTextListener*> listeners = m_streamTextListeners;
    for (StreamTextListener* l : listeners) {
        if (std::find(m_streamTextListeners.begin(), m_streamTextListeners.end(), l) !=
            m_streamTextListeners.end())
            l->streamTextsChanged();
    }
}

// Null and repeated listeners are ignored, so each is told once per change and a single removal is
// enough.
void PlaybackControl::addStreamTextListener(StreamTextListener* listener)
{
    if (listener && std::find(m_streamTextListeners.begin(), m_streamTextListeners.end(),
                              listener) == m_streamTextListeners.end())
        m_streamTextListeners.push_back(listener);
}

void PlaybackControl::removeStreamTextListener(StreamTextListener* listener)
{
    std::erase(m_streamTextListeners, listener);
}

void PlaybackControl::onElapsedTime(int minutes, int seconds)
{
    m_elapsedMinutes = minutes;
    m_elapsedSeconds = seconds;
    m_ports.display.DrawTimeReadout();
}

// 205 seconds become 3 and 25. From here on timeReadout() has a value and a local file can seek,
// unless the service is playing.
void PlaybackControl::onTrackDuration(uint32_t seconds)
{
    m_durationMinutes = static_cast<int32_t>(seconds / 60);
    m_durationSeconds = static_cast<int32_t>(seconds % 60);
    m_ports.display.RefreshDisplayPanel();
}

void PlaybackControl::onStreamInfo(int16_t bitRate, int channelMode)
{
    // Relaxed order is enough because the reader on the output thread needs this one number and
    // nothing stored alongside it.
    m_bitRate.store(bitRate, std::memory_order_relaxed);
    // Modes numbered below DualChannel light the stereo lamp; DualChannel itself and higher ones
    // do not.
    m_stereo = channelMode < static_cast<int>(ChannelMode::DualChannel);
    m_ports.display.RefreshDisplayPanel();
}

} // namespace velkari
