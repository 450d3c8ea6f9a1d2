#pragma once
// The requests the catalogue and the schedule send, built as request messages
// and handed to the connection.

#include "protocol/servermessage.h"
#include "stations/ports.h"

namespace velkari {

class ConnectionStationRequests final : public StationRequests
{
public:
    explicit ConnectionStationRequests(MessageSender& sender) : m_sender(sender) {}

    void SendTuneStation(std::string_view code, int userStationId) override;
    void SendTrackChosen(int trackId) override;
    void SendTrackPlayed(int trackId, std::string_view stationCode) override;
    void SendStationUsage(const std::vector<StationUsage>& records) override;
    void SendOpenUserStation(std::string_view name) override;
    void SendReady() override;
    void SendPaneEventStarted(int eventId) override;
    void SendPaneRecallStarted(int eventId) override;

private:
    MessageSender& m_sender;
};

} // namespace velkari
