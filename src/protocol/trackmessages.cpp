/*
 * Turns server payloads about tracks, events and spots into message objects and carries them out.
 * Each constructor decodes its payload into a wire struct and takes the fields over; Handle then
 * works from these members through the socket's state and ports. Stream and track information both
 * fill in the current track held in ConnectionState and do nothing when it is null, while a pane
 * spot plays without one.
 */
#include "protocol/trackmessages.h"

#include "protocol/serversocket.h"
#include "state/settingsrecord.h"
#include "wire/track.h"

namespace velkari {

namespace {

// The cover's address comes without its scheme. A service that serves its pages
// over HTTPS serves its covers so too: the cover takes the artist page's scheme
// when both are on one host; otherwise it is plain http.
std::string coverAddress(const std::string& coverPath, const std::string& artistPage)
{
    const std::string https = "https://";
    // Compared as exact text, so a page address with its scheme in capitals, or one shorter than
    // these 8 characters, ends up with plain http.
    if (artistPage.compare(0, https.size(), https) == 0) {
        // The host lies between index 8 and the next slash: with that slash at 20 it is 12
        // characters long. Without a slash, find gives npos and substr stops at the end of the
        // text. A port counts as part of the host.
        const std::string pageHost =
            artistPage.substr(https.size())
                .substr(0, artistPage.find('/', https.size()) - https.size());
        // An empty host is ruled out first, since a cover path that is empty or starts with a
        // slash would match it.
        if (!pageHost.empty() && coverPath.substr(0, coverPath.find('/')) == pageHost)
            return https + coverPath;
    }
    return "http://" + coverPath;
}

} // namespace

CPlayStreamMsg::CPlayStreamMsg(std::span<const uint8_t> payload)
{
    wire::PlayStream m;
    wire::decode(payload, m);
    streamUrl = std::move(m.url);
}

void CPlayStreamMsg::Handle(CServerSocket& socket)
{
    ConnectionState& state = socket.state();
    if (!state.currentTrack)
        return;
    if (!socket.ports().playback.PlayServiceStream(streamUrl)) {
        // Refused: not played, so neither counted nor reported; the station goes on.
        socket.ports().stations.StartNextEvent();
        return;
    }
    // A failing stream may have left the service, and with it the current track.
    if (!state.currentTrack)
        return;
    // Bound only now: a reference taken before the stream was started could point at a destroyed
    // track.
    TrackInfo& track = *state.currentTrack;
    track.streamUrl = streamUrl;
    SettingsRecord& settings = socket.settings();
    // Raised before it is stamped on the track, so the first start after 0 gives 1, and a
    // lastPlayed of 0 keeps meaning never.
    settings.playCounter += 1;
    track.lastPlayed = settings.playCounter;
    socket.ports().stations.TouchHistory(track.trackId);
    socket.ports().window.MarkRateMenu();
}

CTrackInfoMsg::CTrackInfoMsg(std::span<const uint8_t> payload)
{
    wire::TrackInfo m;
    // A wrong length is only noted; the decoded fields are taken over all the same.
    if (!wire::decode(payload, m).exact)
        addParseNotice(kBadLength);
    secondaryId = m.secondaryId;
    artistId = m.artistId;
    title = std::move(m.title);
    album = std::move(m.album);
    artist = std::move(m.artist);
    coverPath = std::move(m.coverPath);
    artistPageUrl = std::move(m.artistPage);
}

void CTrackInfoMsg::Handle(CServerSocket& socket)
{
    ConnectionState& state = socket.state();
    if (!state.currentTrack)
        return;
    TrackInfo& track = *state.currentTrack;
    // The id, the ratings, the stream address and lastPlayed are not part of this message and keep
    // their values.
    track.title = title;
    track.album = album;
    track.artist = artist;
    track.artistPageUrl = artistPageUrl;
    track.secondaryId = secondaryId;
    track.artistId = artistId;

    socket.ports().window.UpdateTrackTooltip();
    DisplayPanelPort& display = socket.ports().display;
    display.ClearTicker();
    display.SetArtist(artist);
    display.SetSong(title);
    display.SetAlbum(album);
    display.FetchCover(coverAddress(coverPath, artistPageUrl));
    display.RefreshDisplayPanel();
}

CTrackHeadlinesMsg::CTrackHeadlinesMsg(std::span<const uint8_t> payload)
{
    wire::TrackHeadlines m;
    wire::decode(payload, m);
    trackId = m.trackId;
    text = std::move(m.lines);
}

void CTrackHeadlinesMsg::Handle(CServerSocket& socket)
{
    ConnectionState& state = socket.state();
    DisplayPanelPort& display = socket.ports().display;
    bool forCurrentTrack = state.currentTrack && state.currentTrack->trackId == trackId;
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        if (forCurrentTrack)
            display.AddPanelMessage(text.substr(start, lf - start), 0, 16);
        start = lf + 1;
    }
    display.AddPanelMessage(text.substr(start), 0, 16);
}

CScheduleEventMsg::CScheduleEventMsg(std::span<const uint8_t> payload)
{
    wire::ScheduleEvent m;
    wire::decode(payload, m);
    kind = m.kind;
    eventId = m.eventId;
}

void CScheduleEventMsg::Handle(CServerSocket& socket)
{
    socket.ports().stations.EnqueueEvent(kind, eventId);
}

CPaneSpotMsg::CPaneSpotMsg(std::span<const uint8_t> payload)
{
    wire::PaneSpot m;
    wire::decode(payload, m);
    streamUrl = std::move(m.streamUrl);
    pictureUrl = std::move(m.pictureUrl);
}

void CPaneSpotMsg::Handle(CServerSocket& socket)
{
    socket.state().currentStreamUrl = streamUrl;
    PanePicturePort& pane = socket.ports().pane;
    // The address decides whether a fetch is needed: a picture the pane already has is marked
    // ready at once.
    if (pictureUrl != pane.PanePictureUrl())
        pane.FetchPanePicture(pictureUrl);
    else
        pane.MarkPanePictureReady();
    // A refused spot never plays, so its end would never come: skip it now.
    if (!socket.ports().playback.OpenInput(streamUrl)) {
        socket.ports().stations.StartNextEvent();
        return;
    }
    socket.ports().playback.Play();
}

} // namespace velkari
