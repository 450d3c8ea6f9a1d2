#pragma once
// The banner drawer: a banner to show, a banner spot to play with its banner held;
// the player's request for a banner and its click on one.

#include "wire/codec.h"

#include <cstdint>
#include <string>

namespace velkari::wire {

struct Banner
{
    static constexpr ServerType kType = ServerType::Banner;
    int16_t displaySeconds = 0;
    int16_t bannerId = 0;
    std::string imageUrl, linkUrl;
    bool operator==(const Banner&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.displaySeconds);
        v.i16(m.bannerId);
        v.text(m.imageUrl);
        v.text(m.linkUrl);
    }
};

struct BannerSpot
{
    static constexpr ServerType kType = ServerType::BannerSpot;
    int16_t bannerId = 0;
    std::string streamUrl, imageUrl, linkUrl;
    bool operator==(const BannerSpot&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.bannerId);
        v.text(m.streamUrl);
        v.text(m.imageUrl);
        v.text(m.linkUrl);
    }
};

using BannerRequest = Bare<ClientType::BannerRequest>;
using BannerClicked = OneNumber<ClientType::BannerClicked>;

} // namespace velkari::wire
