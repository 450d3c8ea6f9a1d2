/*
 * Carries out what the listener asks for about the playing track and MyStation. Each command
 * checks its preconditions, then works on the shared list, play history, catalogue and settings,
 * and reports through the request, dialog, page and display ports. The list is the source for
 * MyStation: the catalogue station is rebuilt from it and the published weights are computed from
 * it together with the history. Publishing reads the settings, the list and the history as they
 * stand, so a command must store its changes before it calls publishMyStation.
 */
#include "stations/listenercommands.h"
#include "platform/translation.h"

#include "platform/prompts.h"
#include "platform/text.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "stations/playhistory.h"
#include "stations/station.h"
#include "stations/stations.h"
#include "web/serviceurls.h"

#include <algorithm>

namespace velkari {

namespace {

constexpr std::size_t kStoredGenreMax = 32;

std::string tooFewToBroadcast(int count)
{
    std::string text = Message(QT_TRANSLATE_NOOP("Messages", "You need to have at least %1 songs "
                                                             "in your station before you can "
                                                             "broadcast it."),
                               std::to_string(kMyStationMinimumTracks));
    // A negative count leaves out the second sentence, for the case where there is no station
    // whose tracks could be counted.
    if (count >= 0)
        text += Message(QT_TRANSLATE_NOOP("Messages", " Right now you only have %1."),
                        std::to_string(count));
    return text;
}

} // namespace

const TrackInfo* MyStationMenuTrack(const ConnectionState& connection)
{
    // The menu text and the menu's track both depend on this one test, so the item never names a
    // track that this function would not return.
    const TrackInfo* track = connection.currentTrack.get();
    return connection.connected() && track && !track->title.empty() ? track : nullptr;
}

std::string MyStationMenuText(const ConnectionState& connection)
{
    if (const TrackInfo* track = MyStationMenuTrack(connection))
        return "Add \"" + track->title + "\" to MyStation";
    return "Add track to MyStation";
}

std::string MyStationAddedText(const std::string& title)
{
    return "\"" + title + "\" is in your MyStation now.";
}

std::vector<MyStationTrackWeight> MyStationWeights(const MyStationList& list,
                                                   const PlayHistory& history)
{
    std::vector<MyStationTrackWeight> weights;
    weights.reserve(list.size());
    for (const auto& entry : list) {
        // The last entry is used because ApplyHistory also lets the last one win; the published
        // weight and the station's own table then follow the same rating. A track without an entry
        // is passed as (false, -1).
        const PlayHistoryEntry* last = history.lastEntryFor(entry.trackId);
        weights.push_back(
            {entry.trackId, MyStationWeight(last != nullptr, last ? last->userRating : -1)});
    }
    return weights;
}

std::string ReviewPrompt(const std::string& artist)
{
    return Message(QT_TRANSLATE_NOOP("Messages", "What do you think about %1? Give them a rating "
                                                 "from one to five (five is best) and write a "
                                                 "short review."),
                   artist);
}

ListenerCommands::ListenerCommands(Stations& stations, MyStationList& list, PlayHistory& history,
                                   ListenerPorts ports)
    : m_stations(stations), m_list(list), m_history(history), m_ports(ports)
{
}

bool ListenerCommands::connected() const
{
    return m_stations.connection().connected();
}

// By code, not by name: a user station opened by name may be called "MyStation".
CStation* ListenerCommands::myStationStation() const
{
    return m_stations.catalogue().FindStationByCode(kMyStationCode);
}

std::string ListenerCommands::webBase() const
{
    return fieldText(m_stations.settings().webBaseUrl);
}

void ListenerCommands::publishMyStation(bool withdraw)
{
    // Name, genre and comments come from the saved settings and never from an open form, so a
    // caller with new values has to save them first.
    const SettingsRecord& s = m_stations.settings();
    MyStationPublication p;
    p.publicName = fieldText(s.myStationPublicName);
    p.genre = fieldText(s.myStationGenre);
    p.withdraw = withdraw;
    // A withdrawal, or a list that is too short, still sends the request, but without comments and
    // tracks: 19 entries go out as an empty track list, 20 as twenty weights.
    if (!withdraw && static_cast<int>(m_list.size()) >= kMyStationMinimumTracks) {
        p.comments = fieldText(s.myStationComments);
        p.tracks = MyStationWeights(m_list, m_history);
    }
    m_ports.requests.SendMyStationInfo(p);
}

void ListenerCommands::AddCurrentTrackToMyStation(const TrackInfo* shown)
{
    if (!connected()) {
        m_stations.prompts().messageBox(Message(kNotConnectedText));
        return;
    }
    const TrackInfo* track = shown ? shown : m_stations.connection().currentTrack.get();
    // Without a positive id and a title there is nothing to store or show in the list, so the
    // command ends without a message.
    if (!track || track->trackId <= 0 || track->title.empty())
        return;
    for (const auto& entry : m_list) {
        // Entries hold 16-bit ids, so the id is narrowed in the same way before the comparison.
        // The title must match too: an equal id under another title counts as a different track
        // and is added.
        if (entry.trackId == static_cast<int16_t>(track->trackId) && entry.title == track->title) {
            m_stations.ports().display.AddPanelMessage(
                Message(
                    QT_TRANSLATE_NOOP("Messages", "You've already added this song to Mystation!")),
                1, 0);
            return;
        }
    }
    m_list.push_back({static_cast<int16_t>(track->trackId), track->title, track->artist});
    // Below the minimum only the list grows. The add that takes it from 19 to 20 is the first to
    // publish (if the user has made MyStation public) and to create the catalogue station; later
    // adds find that station by its code and refill it.
    if (static_cast<int>(m_list.size()) >= kMyStationMinimumTracks) {
        if (m_stations.settings().myStationPublic != 0)
            publishMyStation(false);
        CStation* station = myStationStation();
        if (!station) {
            auto created = std::make_unique<CStation>(kMyStationCode, kMyStationName, 0,
                                                      &m_stations.settings());
            // The raw pointer is taken before ownership moves to the catalogue, because the
            // rebuild below still needs the station.
            station = created.get();
            m_stations.catalogue().insertFront(std::move(created));
        }
        RebuildMyStationTracks(*station, m_list, m_history);
    }
    m_stations.ports().display.AddPanelMessage(MyStationAddedText(track->title), 1, 0);
}

void ListenerCommands::EditMyStation()
{
    if (!connected()) {
        m_stations.prompts().messageBox(Message(kNotConnectedText));
        return;
    }
    // The dialog gets the list by reference and may change it while open, so a cancelled edit is
    // undone from this copy.
    const MyStationList before = m_list;
    if (!m_ports.dialogs.RunEditMyStation(m_list)) {
        m_list = before;
        return;
    }
    // The shortened list is published before the size check below, so an edit that ends under the
    // minimum also reaches the server, with no tracks in it.
    if (m_stations.settings().myStationPublic != 0)
        publishMyStation(false);
    // Looked up only after the dialog has closed, since the catalogue may change while it is open.
    // With no station there is nothing to rebuild or remove.
    CStation* station = myStationStation();
    if (!station)
        return;
    RebuildMyStationTracks(*station, m_list, m_history);
    if (static_cast<int>(m_list.size()) >= kMyStationMinimumTracks)
        return;

    StationCatalogue& catalogue = m_stations.catalogue();
    // Removal comes before the search for a replacement, so MyStation cannot be chosen to replace
    // itself. The station pointer must not be used from here on.
    catalogue.remove(station);
    if (fieldText(m_stations.settings().currentStation.code) == kMyStationCode) {
        // The dialog is modal while the timer runs: the connection may have gone.
        if (connected()) {
            // Not the user's own published station: the edit has just withdrawn it.
            const std::string ownName = fieldText(m_stations.settings().myStationPublicName);
            // Tunes to the first station in catalogue order that is not the user's own published
            // one. If none qualifies, no request is sent.
            for (const auto& candidate : catalogue.stations()) {
                if (candidate->userStationId > 0 && candidate->name == ownName)
                    continue;
                m_stations.ports().requests.SendTuneStation(candidate->code,
                                                            candidate->userStationId);
                break;
            }
        } else {
            // Offline there is no server to ask for another station, so the current one is cleared
            // locally.
            m_stations.SetCurrentStation("", "", 0);
        }
    }
    m_stations.ports().display.AddPanelMessage(
        Message(QT_TRANSLATE_NOOP(
            "Messages", "You can no longer listen to MyStation as it contains too few tracks.")),
        0, 0);
}

void ListenerCommands::BroadcastMyStation()
{
    if (!connected()) {
        m_stations.prompts().messageBox(Message(kNotConnectedText));
        return;
    }
    const CStation* station = myStationStation();
    if (!station) {
        // There is no catalogue station to count, so -1 asks for the text without the current
        // number.
        m_stations.prompts().messageBox(tooFewToBroadcast(-1));
        return;
    }
    if (station->trackCount() < kMyStationMinimumTracks) {
        m_stations.prompts().messageBox(tooFewToBroadcast(station->trackCount()));
        return;
    }

    SettingsRecord& s = m_stations.settings();
    // The form is a copy of the settings; cancelling the dialog therefore leaves them as they
    // were.
    BroadcastForm form;
    form.makePublic = s.myStationPublic != 0;
    form.publicName = fieldText(s.myStationPublicName);
    form.genre = fieldText(s.myStationGenre);
    form.comments = withoutCarriageReturns(fieldText(s.myStationComments));
    if (!m_ports.dialogs.RunBroadcastForm(form))
        return;

    setField(s.myStationComments, form.comments);
    setField(s.myStationPublicName, form.publicName);
    // Only the first 32 bytes are kept: a genre of 40 loses its last 8, and a shorter one is
    // stored whole.
    setField(s.myStationGenre,
             std::string_view(form.genre).substr(0, std::min(form.genre.size(), kStoredGenreMax)));
    s.myStationPublic = form.makePublic ? 1 : 0;
    // Called after the fields are saved, because the request is built from them. A form that is
    // not public sends a withdrawal.
    publishMyStation(s.myStationPublic == 0);
}

void ListenerCommands::RateCurrentTrack(int rating)
{
    TrackInfo* track = m_stations.connection().currentTrack.get();
    if (!track)
        return;
    // Read before it is overwritten, since the request carries both the old and the new rating.
    const int previous = track->userRating;
    track->userRating = rating;
    m_ports.controls.CheckRatingMenu(rating);
    m_ports.requests.SendRateTrack(track->trackId, previous, rating);

    const int trackId = track->trackId;
    // The history has to hold the new rating before the steps below, which both read it from
    // there.
    m_history.SetHistoryRating(trackId, rating);
    // A track event makes currentTrack a copy of the station's track, so rating it does not touch
    // the table. Without this step the weighted draw would go on using the old rating.
    if (CStation* current = m_stations.CurrentStationRecord())
        m_history.ApplyHistory(*current);

    // A new rating can change a published weight, so MyStation is sent again, but only if it is
    // public and contains the track.
    const CStation* mine = myStationStation();
    if (!mine || m_stations.settings().myStationPublic == 0)
        return;
    for (const auto& t : mine->tracks)
        if (t->trackId == trackId)
            publishMyStation(false);
}

void ListenerCommands::ReviewArtist()
{
    // Comes before the checks so that the button is reset on the early returns as well.
    m_ports.controls.ResetRateButton();
    if (!connected()) {
        m_stations.prompts().messageBox(
            Message(QT_TRANSLATE_NOOP("Messages", "You're not connected to Velkari.")));
        return;
    }
    const TrackInfo* track = m_stations.connection().currentTrack.get();
    if (!track || track->trackId == 0) {
        m_stations.prompts().messageBox(
            Message(QT_TRANSLATE_NOOP("Messages", "No track currently playing.")));
        return;
    }
    // The review is of the track the prompt named, even if the next one starts
    // while the dialog is open.
    const int trackId = track->trackId;
    auto review = m_ports.dialogs.RunReviewDialog(ReviewPrompt(track->artist));
    if (!review)
        return;
    m_ports.requests.SendReview(trackId, review->rating, review->subject,
                                withoutCarriageReturns(review->review));
}

void ListenerCommands::ReadReviews()
{
    if (!connected()) {
        m_stations.prompts().messageBox(Message(kNotConnectedText));
        return;
    }
    const TrackInfo* track = m_stations.connection().currentTrack.get();
    if (!track || track->trackId == 0) {
        m_stations.ports().display.AddPanelMessage(
            "Can't show reviews: there's no currently selected track", 1, 0);
        return;
    }
    m_ports.pages.OpenInBrowser(ReviewsPageUrl(webBase(), track->artistId));
}

void ListenerCommands::ShowArtistInfo()
{
    m_ports.controls.ResetArtistButton();
    if (!connected()) {
        // Offline this command still has something to show, so it falls back to local tag
        // information instead of refusing.
        m_ports.tagInfo.ShowLocalTagInfo();
        return;
    }
    const TrackInfo* track = m_stations.connection().currentTrack.get();
    if (!track || track->artistId == 0) {
        m_stations.prompts().messageBox(Message(QT_TRANSLATE_NOOP(
            "Messages", "Can't show artist info: there's no currently selected artist.")));
        return;
    }
    m_ports.requests.SendArtistInfo(track->artistId);
    // The track's own page address takes precedence; the one built from the web base and artist id
    // is used only when the track has none.
    m_ports.pages.OpenInBrowser(track->artistPageUrl.empty()
                                    ? ArtistPageUrl(webBase(), track->artistId)
                                    : track->artistPageUrl);
    m_ports.controls.ResetArtistButton();
}

void ListenerCommands::BuyCd()
{
    if (!connected()) {
        // Offline, the command only starts a connection. The shop page is not opened afterwards,
        // so the user has to repeat the command.
        m_stations.ports().connection.Connect();
        return;
    }
    const TrackInfo* track = m_stations.connection().currentTrack.get();
    if (!track || track->artistId == 0) {
        m_stations.prompts().messageBox(
            Message(QT_TRANSLATE_NOOP("Messages", "No info on this artist")));
        return;
    }
    const SettingsRecord& s = m_stations.settings();
    m_ports.pages.OpenInBrowser(ShopPageUrl(
        webBase(), track->artistId, fieldText(s.currentStation.code), track->trackId, s.userId));
}

void ListenerCommands::ShowHelp(const std::string& helpPageUrl)
{
    m_ports.pages.OpenInBrowser(helpPageUrl.empty() ? HelpPageUrl(webBase()) : helpPageUrl);
}

} // namespace velkari
