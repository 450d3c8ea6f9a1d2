#pragma once
// The track family: the schedule (one event ahead of the player), the track or
// pane spot it chooses for an event, and its reports on a track: played, its
// review, a visit to its artist's page.

#include "conversations.h"
#include "messagetable.h"
#include "sessiontable.h"
#include "storeaccess.h"

namespace velkari::server {

class BannerHandler;

class TrackHandler
{
public:
    TrackHandler(SessionTable& table, Conversations& out, StoreAccess& store,
                 BannerHandler& banners);
    void route(MessageTable& table);

private:
    void onReady(Session& s);
    void onTrackChosen(Session& s, int16_t trackId);
    void onPaneStarted(Session& s, bool recall, int16_t eventId);
    void onTrackPlayed(Session& s, std::span<const uint8_t> payload);
    void onReview(Session& s, std::span<const uint8_t> payload);
    void onArtistInfo(Session& s, std::span<const uint8_t> payload);

    SessionTable& m_table;
    Conversations& m_out;
    StoreAccess& m_store;
    BannerHandler& m_banners;
};

} // namespace velkari::server
