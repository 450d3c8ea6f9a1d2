/*
 * Turns callers' values into wire messages, ready to be framed. Each class only fills m_message;
 * the CRequestMsg base takes the type code and the encoding from the wire struct. Send frames the
 * result with sequence number 0 and passes it to a MessageSender, which puts in the real number.
 * CServerSocket copies the bytes for retransmission, so a request can be a temporary, but it drops
 * whatever is sent while the player is outside the service.
 */
#pragma once
// The client's requests to the server, one class per request type. Build one
// with its values and call Send; the connection numbers and delivers it.

#include "ports/stationsports.h"
#include "protocol/servermessage.h"
#include "stations/mystation.h"
#include "wire/account.h"
#include "wire/banner.h"
#include "wire/connection.h"
#include "wire/messagetypes.h"
#include "wire/station.h"
#include "wire/track.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velkari {

// Declared only, since the fromSettings functions take it by reference; a caller that builds one
// includes its header itself.
struct SettingsRecord;

using wire::kClientVersion;

class CEchoReplyMsg final : public CRequestMsg<wire::EchoReply>
{
public:
    CEchoReplyMsg(int32_t first, int32_t second) : CRequestMsg(wire::EchoReply{{first, second}}) {}
};

class CLoginMsg final : public CRequestMsg<wire::Login>
{
public:
    using Values = wire::Login;
    // Takes the values as they are, with no look at whether the account is confirmed; that check
    // is in fromSettings. The socket draws a new connection number for every login it sends.
    explicit CLoginMsg(Values v) : CRequestMsg(std::move(v)) {}
    // The account goes along only once the server has confirmed it.
    static CLoginMsg fromSettings(const SettingsRecord& settings, int32_t connectionNumber);
};

class CRegisterMsg final : public CRequestMsg<wire::Register>
{
public:
    // A struct of its own because gender is text here but a 16-bit number in the message; the
    // constructor converts it and passes the fields on in wire order.
    struct Values
    {
        int16_t receiveMailings = 0;
        std::string gender;
        std::string userName, password, email, connectionSpeed, ageRange, favouriteMusic, zipCode;
    };
    explicit CRegisterMsg(Values v);
    static CRegisterMsg fromSettings(const SettingsRecord& settings);
};

class CExistingAccountMsg final : public CRequestMsg<wire::ExistingAccount>
{
public:
    // Both arguments are strings and fill the wire struct by position, so swapping them would
    // still compile.
    CExistingAccountMsg(std::string userName, std::string password)
        : CRequestMsg({std::move(userName), std::move(password)})
    {
    }
};

class CTuneStationMsg final : public CRequestMsg<wire::TuneStation>
{
public:
    CTuneStationMsg(std::string code, int32_t userStationId)
        : CRequestMsg(std::in_place, std::move(code), userStationId)
    {
    }
};

// Sent right after the usage report, while the mode is still ServiceListening, because
// SendReliable ignores requests once it is Idle. leaveService then clears the pending list, so a
// lost goodbye is not repeated.
class CGoodbyeMsg final : public CRequestMsg<wire::Goodbye>
{
public:
    CGoodbyeMsg() : CRequestMsg({}) {}
};

class CTrackChosenMsg final : public CRequestMsg<wire::TrackChosen>
{
public:
    // The id is narrowed to 16 bits without a check: 70000 would go out as 4464. Callers have to
    // keep it within the int16_t range.
    explicit CTrackChosenMsg(int trackId)
        : CRequestMsg(wire::TrackChosen{{static_cast<int16_t>(trackId)}})
    {
    }
};

// Poll sends this while listening once more than 30 seconds have passed since the last one, so at
// 31 in its whole-second clock.
class CKeepAliveMsg final : public CRequestMsg<wire::KeepAlive>
{
public:
    explicit CKeepAliveMsg(uint32_t tickCount) : CRequestMsg({tickCount}) {}
};

class CRateTrackMsg final : public CRequestMsg<wire::RateTrack>
{
public:
    // previousRating is -1 when the track was not rated yet.
    CRateTrackMsg(int trackId, int previousRating, int newRating);
};

// Here too the track id is narrowed to 16 bits, whereas CReviewMsg passes its own on as 32.
class CTrackPlayedMsg final : public CRequestMsg<wire::TrackPlayed>
{
public:
    CTrackPlayedMsg(int trackId, std::string stationCode)
        : CRequestMsg(std::in_place, static_cast<int16_t>(trackId), std::move(stationCode))
    {
    }
};

class CStationUsageMsg final : public CRequestMsg<wire::StationUsageReport>
{
public:
    static constexpr std::size_t kMaxRecords = wire::kMaxUsageRecords;
    // records: most minutes first; only the first five are sent.
    explicit CStationUsageMsg(const std::vector<StationUsage>& records);
};

class CReviewMsg final : public CRequestMsg<wire::Review>
{
public:
    // Both limits count bytes. A longer text loses only its end here, while the encoder skips a
    // field whole if it would pass kMaxPayload.
    static constexpr std::size_t kMaxSubject = 63;
    static constexpr std::size_t kMaxReview = 600;
    // The subject and review are cut to their limits; carriage returns are dropped.
    CReviewMsg(int32_t trackId, int rating, std::string subject, std::string review);
};

// Fewer than kMinPublishedTracks tracks, or withdraw, send no tracks and no
// comments: the service takes that as the publication withdrawn.
class CMyStationInfoMsg final : public CRequestMsg<wire::MyStationInfo>
{
public:
    static constexpr std::size_t kMinPublishedTracks = 20;
    CMyStationInfoMsg(std::string publicName, std::string comments, std::string genre,
                      const std::vector<MyStationTrackWeight>& tracks, bool withdraw);
};

class COpenUserStationMsg final : public CRequestMsg<wire::OpenUserStation>
{
public:
    explicit COpenUserStationMsg(std::string name) : CRequestMsg(std::in_place, std::move(name)) {}
};

class CReadyMsg final : public CRequestMsg<wire::Ready>
{
public:
    CReadyMsg() : CRequestMsg({}) {}
};

class CPaneEventStartedMsg final : public CRequestMsg<wire::PaneEventStarted>
{
public:
    // The parameter has 32 bits but the message carries 16, so only ids within the int16_t range
    // arrive unchanged.
    explicit CPaneEventStartedMsg(int32_t eventId)
        : CRequestMsg(wire::PaneEventStarted{{static_cast<int16_t>(eventId)}})
    {
    }
};

class CPaneRecallStartedMsg final : public CRequestMsg<wire::PaneRecallStarted>
{
public:
    explicit CPaneRecallStartedMsg(int32_t eventId)
        : CRequestMsg(wire::PaneRecallStarted{{static_cast<int16_t>(eventId)}})
    {
    }
};

class CBannerRequestMsg final : public CRequestMsg<wire::BannerRequest>
{
public:
    CBannerRequestMsg() : CRequestMsg({}) {}
};

class CSpeedClassMsg final : public CRequestMsg<wire::SpeedClass>
{
public:
    // The number is passed on as given, not reduced to 0 or 1.
    explicit CSpeedClassMsg(int modemConnection)
        : CRequestMsg(wire::SpeedClass{{static_cast<int16_t>(modemConnection)}})
    {
    }
};

class CBannerClickedMsg final : public CRequestMsg<wire::BannerClicked>
{
public:
    explicit CBannerClickedMsg(int bannerId)
        : CRequestMsg(wire::BannerClicked{{static_cast<int16_t>(bannerId)}})
    {
    }
};

class CArtistInfoMsg final : public CRequestMsg<wire::ArtistInfo>
{
public:
    explicit CArtistInfoMsg(int artistId)
        : CRequestMsg(wire::ArtistInfo{{static_cast<int16_t>(artistId)}})
    {
    }
};

} // namespace velkari
