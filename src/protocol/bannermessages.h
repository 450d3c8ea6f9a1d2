/*
 * Declares the two banner messages, whose constructors copy the decoded payload into fields that
 * Handle() hands on.
 */
#pragma once
// Server messages for the banner drawer.

#include "protocol/servermessage.h"
#include "wire/messagetypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace velkari {

class CBannerMsg final : public CServerMessage
{
public:
    explicit CBannerMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::Banner); }
    void Handle(CServerSocket& socket) override;

    // Passed to the drawer unchanged, without a range check here.
    int16_t displaySeconds = 0;
    int16_t bannerId = 0;
    std::string imageUrl, linkUrl;
};

class CBannerSpotMsg final : public CServerMessage
{
public:
    explicit CBannerSpotMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::BannerSpot); }
    void Handle(CServerSocket& socket) override;

    int16_t bannerId = 0;
    // streamUrl is the audio to play; the other two describe the banner held with it.
    std::string streamUrl, imageUrl, linkUrl;
};

} // namespace velkari
