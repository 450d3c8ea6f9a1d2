/*
 * Turns a datagram's type and payload into the matching message object, whose constructor does the
 * parsing. CServerSocket::Dispatch calls it once the sequence number is the expected one, asks the
 * result for its window text and queues it; Handle runs later, when the line reaches it. The
 * function keeps no state of its own.
 */
#include "protocol/messagefactory.h"

#include "protocol/accountmessages.h"
#include "protocol/bannermessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"
#include "wire/messagetypes.h"

namespace velkari {

// payload is a view into the socket's receive buffer, which a nested Poll overwrites, so a message
// has to copy what it keeps before its constructor returns.
std::unique_ptr<CServerMessage> ParseServerMessage(int type, std::span<const uint8_t> payload)
{
    switch (type) {
    case typeCode(ServerType::EchoRequest):
        return std::make_unique<CEchoRequestMsg>(payload);
    case typeCode(ServerType::Welcome):
        return std::make_unique<CWelcomeMsg>(payload);
    case typeCode(ServerType::ForceDisconnect):
        return std::make_unique<CForceDisconnectMsg>(payload);
    case typeCode(ServerType::StationInfo):
        return std::make_unique<CStationInfoMsg>(payload);
    case typeCode(ServerType::ServerText):
        return std::make_unique<CServerTextMsg>(payload);
    case typeCode(ServerType::PlayStream):
        return std::make_unique<CPlayStreamMsg>(payload);
    case typeCode(ServerType::TrackInfo):
        return std::make_unique<CTrackInfoMsg>(payload);
    case typeCode(ServerType::StationRemoved):
        return std::make_unique<CStationRemovedMsg>(payload);
    case typeCode(ServerType::StationList):
        return std::make_unique<CStationListMsg>(payload);
    case typeCode(ServerType::WrongPassword):
        return std::make_unique<CWrongPasswordMsg>(payload);
    case typeCode(ServerType::AccountAccepted):
        return std::make_unique<CAccountAcceptedMsg>(payload);
    case typeCode(ServerType::RegistrationError):
        return std::make_unique<CRegistrationErrorMsg>(payload);
    case typeCode(ServerType::TrackHeadlines):
        return std::make_unique<CTrackHeadlinesMsg>(payload);
    case typeCode(ServerType::ScheduleEvent):
        return std::make_unique<CScheduleEventMsg>(payload);
    case typeCode(ServerType::PaneSpot):
        return std::make_unique<CPaneSpotMsg>(payload);
    case typeCode(ServerType::Banner):
        return std::make_unique<CBannerMsg>(payload);
    case typeCode(ServerType::BannerSpot):
        return std::make_unique<CBannerSpotMsg>(payload);
    case typeCode(ServerType::NewVersion):
        return std::make_unique<CNewVersionMsg>(payload);
    case typeCode(ServerType::StationTaken):
        return std::make_unique<CStationTakenMsg>(payload);
    // Null does not stop the session: Dispatch still acknowledges the datagram and queues a notice
    // such as "no such message: 40". Dispatch reads the type byte as signed, so 200 arrives as -56
    // and ends here too.
    default:
        return nullptr;
    }
}

} // namespace velkari
