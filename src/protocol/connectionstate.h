#pragma once
// The connection's fields that other subsystems read and write: the current track,
// the stream of the last service track, the account and event flags and the
// running schedule event. CServerSocket owns one; the schedule, playback control
// and the account flow are handed a reference.

#include "playback/playermode.h"
#include "stations/stationevent.h"
#include "stations/trackinfo.h"

#include <memory>
#include <string>

namespace velkari {

struct ConnectionState
{
    PlayerMode playerMode = PlayerMode::Idle;
    std::unique_ptr<TrackInfo> currentTrack;  // null after Connect and Disconnect
    std::string currentStreamUrl;             // emptied by Connect
    std::string playRetryUsed;                // non-empty once the one retry is spent
    bool existingAccountLogin = false;
    bool eventRunning = false;
    bool firstStationInfo = false;  // true after Connect, cleared by the first station info
    std::unique_ptr<CStationEvent> runningEvent;  // replacing it destroys the previous one

    bool connected() const { return playerMode == PlayerMode::ServiceListening; }
    bool inService() const { return velkari::inService(playerMode); }
};

} // namespace velkari
