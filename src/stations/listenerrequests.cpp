/*
 * Turns each listener request into one temporary message object built from the call's arguments
 * and sends it through m_sender in the same statement, so nothing is kept here between calls and
 * the requests do not depend on one another.
 */
#include "stations/listenerports.h"

namespace velkari {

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
    CMyStationInfoMsg(p.publicName, p.comments, p.genre, p.tracks, p.withdraw).Send(m_sender);
}

void ConnectionListenerRequests::SendArtistInfo(int artistId)
{
    CArtistInfoMsg(artistId).Send(m_sender);
}

} // namespace velkari
