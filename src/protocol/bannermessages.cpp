/*
 * Passes banners from the service to the drawer, either for a limited time or held alongside an
 * audio stream. A spot depends on playback accepting its stream; a plain banner does not touch
 * playback.
 */
#include "protocol/bannermessages.h"

#include "protocol/serversocket.h"

namespace velkari {

CBannerMsg::CBannerMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    displaySeconds = in.i16();
    bannerId = in.i16();
    imageUrl = in.text();
    linkUrl = in.text();
}

void CBannerMsg::Handle(CServerSocket& socket)
{
    socket.ports().drawer.ShowBanner(displaySeconds, imageUrl, linkUrl, bannerId);
}

CBannerSpotMsg::CBannerSpotMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    bannerId = in.i16();
    streamUrl = in.text();
    imageUrl = in.text();
    linkUrl = in.text();
}

void CBannerSpotMsg::Handle(CServerSocket& socket)
{
    socket.state().currentStreamUrl = streamUrl;
    // A refused spot never plays, so its end would never come: skip it now.
    if (!socket.ports().playback.OpenInput(streamUrl)) {
        socket.ports().stations.StartNextEvent();
        return;
    }
    // Reached only for an accepted stream, so a skipped spot never leaves its banner held in the
    // drawer.
    socket.ports().playback.Play();
    socket.ports().drawer.HoldBanner(bannerId, imageUrl, linkUrl);
}

} // namespace velkari
