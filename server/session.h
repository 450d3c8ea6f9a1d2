#pragma once
// One player's conversation as the service keeps it: its reliability link, its
// account state, its station and schedule, and what waits for the store.

#include "link.h"
#include "ports.h"
#include "store.h"
#include "wire.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velkari::server {

// A frame acknowledged while a store read was out, handled once it answers.
struct HeldFrame
{
    int8_t type = 0;
    int32_t seq = 0;
    std::vector<uint8_t> payload;
};

struct Session
{
    enum class State
    {
        Checking,    // a login's password is being checked
        NeedAccount, // welcomed without an account: registration or login expected
        Listening,
        Closed, // refused; waiting for the player's goodbye or for expiry
    };

    Address address;
    uint64_t serial = 0;
    Link link;
    int32_t connectionNumber = 0;
    int clientVersion = 0;
    State state = State::Checking;
    bool jobRunning = false;
    int32_t userId = 0;
    std::string userName;
    std::string requestedCode;
    int32_t requestedUserStation = 0;
    // The current station as the player knows it.
    std::string stationCode;
    int32_t userStationId = 0;
    int outstandingEvents = 0;
    int eventsSent = 0;
    int32_t nextEventId = 1;
    std::size_t bannerCursor = 0;
    std::size_t spotCursor = 0;
    int32_t chosenTrack = 0;
    bool chosenReported = true;
    // What a player reports is stored as often as a player can send it: an
    // artist visit and a review for each track chosen, a click for each banner
    // shown, one usage report (at its goodbye). The rest is counted and dropped.
    bool artistVisitStored = false;
    bool reviewStored = false;
    int bannersClickable = 0;
    bool usageStored = false;
    bool modem = true;
    int64_t lastHeardMs = 0;
    int64_t lastEchoMs = 0;
    int32_t echoCounter = 0;
    std::function<void(Session&)> waitingCheck; // a password check held back
    bool toldWaiting = false;
    bool storeWaiting = false; // a store read is out; later frames wait for it
    // Until the player acknowledges a message or sends its next request, only
    // one message of ours is out: the login's address may be forged, and a
    // forged address then gets less than the login was. The rest wait here.
    bool heard = false;
    std::vector<Outgoing> untilHeard;
    bool loginUnacknowledged = false; // until the store has looked the name up
    std::deque<HeldFrame> held;       // acknowledged, to be handled in order

    // With sessions in the shared store:
    int64_t version = 0;  // of the stored copy this one continues; 0 before the first save
    bool changed = false; // in the table's list of changed sessions
    std::deque<std::vector<uint8_t>> outbox;          // datagrams waiting for the save
    std::vector<std::function<bool(Store&)>> reports; // stored with the save
    std::vector<Report> reportRows;                   // the same, in one transaction
    int32_t durableInbound = 0; // the last inbound number whose handling is saved
    int32_t request = 0;        // the number of the request being handled, for its rows' keys
    int64_t lastReloadMs = 0;
};

} // namespace velkari::server
