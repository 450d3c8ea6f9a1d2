#pragma once
// The requests the catalogue, the schedule, the listener's commands and the
// banner drawer send, built as request messages and handed to the connection.

#include "ports/listenerports.h"
#include "ports/stationsports.h"
#include "ports/uiports.h"
#include "protocol/servermessage.h"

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

// ListenerRequests over the connection's reliable sending.
class ConnectionListenerRequests final : public ListenerRequests
{
public:
    explicit ConnectionListenerRequests(MessageSender& sender) : m_sender(sender) {}

    void SendRateTrack(int trackId, int previousRating, int newRating) override;
    void SendReview(int trackId, int rating, const std::string& subject,
                    const std::string& review) override;
    void SendMyStationInfo(const MyStationPublication& publication) override;
    void SendArtistInfo(int artistId) override;

private:
    MessageSender& m_sender;
};

// BannerService over the connection's reliable sending.
class ConnectionBannerRequests final : public BannerService
{
public:
    explicit ConnectionBannerRequests(MessageSender& sender) : m_sender(sender) {}

    void RequestBanner() override;
    void ReportBannerClicked(int bannerId) override;

private:
    MessageSender& m_sender;
};

} // namespace velkari
