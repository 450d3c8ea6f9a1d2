#pragma once
// The station family: the station list and tables a player is sent, tuning to
// a station of the service or to a listener's, ratings, the usage report and a
// listener's own MyStation.

#include "conversations.h"
#include "messagetable.h"
#include "sessiontable.h"
#include "storeaccess.h"

namespace velkari::server {

class StationHandler
{
public:
    StationHandler(SessionTable& table, Conversations& out, StoreAccess& store);
    void route(MessageTable& table);

    // The list and the station the player asked for at its login.
    void sendStations(Session& s);
    // The library changed under the listening players: what they hold is mended.
    void libraryChanged(const Library& old);

private:
    void sendStationList(Session& s);
    // `missing` runs instead when no such station exists.
    void sendStation(Session& s, const std::string& code, int32_t userStationId,
                     std::function<void(Session&)> missing);
    void sendServiceStation(Session& s, const LibraryStation& st);
    void sendUserStation(Session& s, const Publication& p);
    // A listener's station as the store found it, or the reason it is not sent.
    void sendFound(Session& s, Fetched<Publication>& p,
                   const std::function<void(Session&)>& missing);

    void onTune(Session& s, std::span<const uint8_t> payload);
    void onOpenUserStation(Session& s, std::span<const uint8_t> payload);
    void onRate(Session& s, std::span<const uint8_t> payload);
    void onUsage(Session& s, std::span<const uint8_t> payload);
    void onMyStation(Session& s, std::span<const uint8_t> payload);

    SessionTable& m_table;
    Conversations& m_out;
    StoreAccess& m_store;
};

} // namespace velkari::server
