#include "protocol/stationrequests.h"

#include "protocol/requests.h"

namespace velkari {

void ConnectionStationRequests::SendTuneStation(std::string_view code, int userStationId)
{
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

} // namespace velkari
