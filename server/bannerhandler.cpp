/*
 * Shows banners in rotation and accounts for the clicks on them. Each banner passed through show()
 * moves the session's cursor on and adds one click to its allowance, and each accepted click
 * spends one, so the count in the session ties the two messages together.
 */
#include "bannerhandler.h"

#include <algorithm>

namespace velkari::server {

namespace {

// Clicks a session may report beyond the banners it was shown since.
constexpr int kMaxClickable = 4;

} // namespace

BannerHandler::BannerHandler(SessionTable& table, Conversations& out, StoreAccess& store)
    : m_table(table), m_out(out), m_store(store)
{
}

void BannerHandler::route(MessageTable& table)
{
    using Needs = MessageTable::Needs;
    table.add(ClientType::BannerRequest, Needs::Nothing, this, &BannerHandler::onBannerRequest);
    table.add(ClientType::BannerClicked, Needs::Account, this, &BannerHandler::onBannerClicked);
}

const LibraryBanner& BannerHandler::show(Session& s)
{
    const Library& lib = m_table.library();
    // The cursor only grows and the remainder picks the banner: with 3 banners, cursor 4 gives
    // index 1 and becomes 5. An empty library would mean a division by zero here.
    const LibraryBanner& b = lib.banners[s.bannerCursor++ % lib.banners.size()];
    s.bannersClickable = std::min(s.bannersClickable + 1, kMaxClickable);
    return b;
}

std::string BannerHandler::target(const LibraryBanner& b) const
{
    return b.link.empty() ? m_table.config().webBase() + "start.html?banner=" + std::to_string(b.id)
                          : b.link;
}

void BannerHandler::onBannerRequest(Session& s)
{
    const Library& lib = m_table.library();
    // Checked before show(), which needs at least one banner; the request then goes unanswered.
    if (lib.banners.empty())
        return;
    const LibraryBanner& b = show(s);
    m_out.send(s, banner(static_cast<int16_t>(m_table.config().bannerSeconds), b.id,
                         m_table.config().media().bannerPicture(lib, b), target(b)));
    m_table.log(s, "banner " + std::to_string(b.id));
}

void BannerHandler::onBannerClicked(Session& s, std::span<const uint8_t> payload)
{
    auto id = parseShort(payload);
    // An unreadable number or a banner the library lacks is ignored before the allowance is
    // touched, so it costs no click.
    if (!id || !m_table.library().banner(*id))
        return;
    if (s.bannersClickable == 0) {
        m_store.dropReport(s, "banner click");
        return;
    }
    --s.bannersClickable;
    m_store.report(s, Report{Report::Kind::BannerClick, s.userId, *id});
    m_table.log(s, "banner " + std::to_string(*id) + " clicked");
}

} // namespace velkari::server
