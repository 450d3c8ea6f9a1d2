#include "protocol/messagefactory.h"

#include "protocol/accountmessages.h"
#include "protocol/bannermessages.h"
#include "protocol/connectionmessages.h"
#include "protocol/stationmessages.h"
#include "protocol/trackmessages.h"

namespace velkari {

std::unique_ptr<CServerMessage> ParseServerMessage(int type, std::span<const uint8_t> payload)
{
    switch (type) {
    case 2:
        return std::make_unique<CEchoRequestMsg>(payload);
    case 3:
        return std::make_unique<CWelcomeMsg>(payload);
    case 6:
        return std::make_unique<CForceDisconnectMsg>(payload);
    case 7:
        return std::make_unique<CStationInfoMsg>(payload);
    case 8:
        return std::make_unique<CServerTextMsg>(payload);
    case 9:
        return std::make_unique<CPlayStreamMsg>(payload);
    case 10:
        return std::make_unique<CTrackInfoMsg>(payload);
    case 11:
        return std::make_unique<CStationRemovedMsg>(payload);
    case 12:
        return std::make_unique<CStationListMsg>(payload);
    case 13:
        return std::make_unique<CWrongPasswordMsg>(payload);
    case 14:
        return std::make_unique<CAccountAcceptedMsg>(payload);
    case 15:
        return std::make_unique<CRegistrationErrorMsg>(payload);
    case 16:
        return std::make_unique<CTrackHeadlinesMsg>(payload);
    case 17:
        return std::make_unique<CScheduleEventMsg>(payload);
    case 18:
        return std::make_unique<CPaneSpotMsg>(payload);
    case 19:
        return std::make_unique<CBannerMsg>(payload);
    case 20:
        return std::make_unique<CBannerSpotMsg>(payload);
    case 21:
        return std::make_unique<CNewVersionMsg>(payload);
    case 22:
        return std::make_unique<CStationTakenMsg>(payload);
    default:
        return nullptr;
    }
}

} // namespace velkari
