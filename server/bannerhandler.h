#pragma once
// The banner family: the banner a player asks for between events, the banner
// shown with a recall event, and the clicks on them.

#include "conversations.h"
#include "messagetable.h"
#include "sessiontable.h"
#include "storeaccess.h"

namespace velkari::server {

class BannerHandler
{
public:
    BannerHandler(SessionTable& table, Conversations& out, StoreAccess& store);
    void route(MessageTable& table);

    // The next banner the session shows, one more click allowed for it. The
    // library has at least one.
    const LibraryBanner& show(Session& s);
    // Where a click on the banner leads.
    std::string target(const LibraryBanner& b) const;

private:
    void onBannerRequest(Session& s);
    void onBannerClicked(Session& s, std::span<const uint8_t> payload);

    SessionTable& m_table;
    Conversations& m_out;
    StoreAccess& m_store;
};

} // namespace velkari::server
