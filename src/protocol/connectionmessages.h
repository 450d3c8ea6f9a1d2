#pragma once
// Server messages about the conversation itself: echo, welcome, forced
// disconnect, server texts and the new-version offer.

#include "protocol/servermessage.h"
#include "wire/messagetypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace velkari {

class CEchoRequestMsg final : public CServerMessage
{
public:
    explicit CEchoRequestMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::EchoRequest); }
    void Handle(CServerSocket& socket) override;

    int32_t first = 0;
    int32_t second = 0;
};

class CWelcomeMsg final : public CServerMessage
{
public:
    explicit CWelcomeMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::Welcome); }
    void Handle(CServerSocket& socket) override;

    int32_t userId = 0;
};

class CForceDisconnectMsg final : public CServerMessage
{
public:
    // The type alone is the whole order, so the payload is not read.
    explicit CForceDisconnectMsg(std::span<const uint8_t>) {}
    int TypeCode() const override { return typeCode(ServerType::ForceDisconnect); }
    void Handle(CServerSocket& socket) override;
};

class CServerTextMsg final : public CServerMessage
{
public:
    enum Kind : uint8_t
    {
        NoticeWindow = 1,
        Standing = 3,
        // The service stops for a moment and asks its players to log in again; a
        // player that does not know the kind shows the text as a one-time notice.
        Restarting = 4
    };
    explicit CServerTextMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::ServerText); }
    void Handle(CServerSocket& socket) override;
    std::string windowText() const override { return kind == NoticeWindow ? text : std::string(); }

    uint8_t kind = 0;
    std::string text;
};

class CNewVersionMsg final : public CServerMessage
{
public:
    explicit CNewVersionMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::NewVersion); }
    void Handle(CServerSocket& socket) override;
    std::string windowText() const override { return dialogText(); }
    std::string dialogText() const;

    // Non-zero words the offer as a strong recommendation, 0 says the running version is outdated;
    // the choice of buttons and what follows are the same.
    int16_t recommended = 0;
    std::string downloadUrl;
};

} // namespace velkari
