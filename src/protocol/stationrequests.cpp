/*
 * Turns each call from the stations, the listener's commands and the banner drawer into one
 * request message and sends it at once through the MessageSender given at construction. The
 * message objects are temporaries that live for one statement, and the three classes keep no state
 * but the sender. No method returns a result, so a caller is not told whether its request went
 * out; numbering, repeating and dropping are left to the sender.
 */
#include "protocol/stationrequests.h"

#include "protocol/requests.h"

namespace velkari {

void ConnectionStationRequests::SendTuneStation(std::string_view code, int userStationId)
{
    // The view is copied into a string owned by the message, so the caller's buffer matters only
    // during this call.
    CTuneStationMsg(std::string(code), userStationId).Send(m_sender);
}

void ConnectionStationRequests::SendTrackChosen(int trackId)
{
    CTrackChosenMsg(trackId).Send(m_sender);
}

void ConnectionStationRequests::SendTrackPlayed(int trackId, std::string_view stationCode)
{
    CTrackPlayedMsg(trackId, std::string(stationCode)).Send(m_sender);
}

void ConnectionStationRequests::SendStationUsage(const std::vector<StationUsage>& records)
{
    CStationUsageMsg(records).Send(m_sender);
}

void ConnectionStationRequests::SendOpenUserStation(std::string_view name)
{
    COpenUserStationMsg(std::string(name)).Send(m_sender);
}

void ConnectionStationRequests::SendReady()
{
    CReadyMsg().Send(m_sender);
}

void ConnectionStationRequests::SendPaneEventStarted(int eventId)
{
    CPaneEventStartedMsg(eventId).Send(m_sender);
}

void ConnectionStationRequests::SendPaneRecallStarted(int eventId)
{
    CPaneRecallStartedMsg(eventId).Send(m_sender);
}

void ConnectionListenerRequests::SendRateTrack(int trackId, int previousRating, int newRating)
{
    CRateTrackMsg(trackId, previousRating, newRating).Send(m_sender);
}

void ConnectionListenerRequests::SendReview(int trackId, int rating, const std::string& subject,
                                            const std::string& review)
{
    CReviewMsg(trackId, rating, subject, review).Send(m_sender);
}

void ConnectionListenerRequests::SendMyStationInfo(const MyStationPublication& p)
{
    // Taken apart field by field, so the message does not depend on MyStationPublication itself.
    CMyStationInfoMsg(p.publicName, p.comments, p.genre, p.tracks, p.withdraw).Send(m_sender);
}

void ConnectionListenerRequests::SendArtistInfo(int artistId)
{
    CArtistInfoMsg(artistId).Send(m_sender);
}

void ConnectionBannerRequests::RequestBanner()
{
    CBannerRequestMsg().Send(m_sender);
}

void ConnectionBannerRequests::ReportBannerClicked(int bannerId)
{
    CBannerClickedMsg(bannerId).Send(m_sender);
}

} // namespace velkari
