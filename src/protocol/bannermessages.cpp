/*
 * Passes decoded banners to the drawer. A plain banner is shown for a given time, while a spot
 * ties its banner to an audio stream that must open first.
 */
#include "protocol/bannermessages.h"

#include "protocol/serversocket.h"
#include "wire/banner.h"

namespace velkari {

CBannerMsg::CBannerMsg(std::span<const uint8_t> payload)
{
    wire::Banner m;
    wire::decode(payload, m);
    displaySeconds = m.displaySeconds;
    bannerId = m.bannerId;
    imageUrl = std::move(m.imageUrl);
    linkUrl = std::move(m.linkUrl);
}

void CBannerMsg::Handle(CServerSocket& socket)
{
    socket.ports().drawer.ShowBanner(displaySeconds, imageUrl, linkUrl, bannerId);
}

CBannerSpotMsg::CBannerSpotMsg(std::span<const uint8_t> payload)
{
    wire::BannerSpot m;
    wire::decode(payload, m);
    bannerId = m.bannerId;
    streamUrl = std::move(m.streamUrl);
    imageUrl = std::move(m.imageUrl);
    linkUrl = std::move(m.linkUrl);
}

void CBannerSpotMsg::Handle(CServerSocket& socket)
{
    // Recorded before the open attempt, so the state names this stream even when it is refused.
    socket.state().currentStreamUrl = streamUrl;
    // A refused spot never plays, so its end would never come: skip it now.
    if (!socket.ports().playback.OpenInput(streamUrl)) {
        socket.ports().stations.StartNextEvent();
        return;
    }
    socket.ports().playback.Play();
    // Reached only once the stream has opened; unlike ShowBanner(), the call carries no display
    // time.
    socket.ports().drawer.HoldBanner(bannerId, imageUrl, linkUrl);
}

} // namespace velkari
