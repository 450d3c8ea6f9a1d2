/*
 * Declares the account answers as message objects: each is built from its payload, names its type
 * through TypeCode() and takes effect in Handle(). The fields keep their zero or empty defaults
 * until a constructor decodes into them.
 */
#pragma once
// Server answers about the user's account and MyStation's public name.

#include "protocol/servermessage.h"
#include "wire/messagetypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace velkari {

struct SettingsRecord;

class CWrongPasswordMsg final : public CServerMessage
{
public:
    // The payload is ignored, because the arrival of the message is all that matters.
    explicit CWrongPasswordMsg(std::span<const uint8_t>) {}
    int TypeCode() const override { return typeCode(ServerType::WrongPassword); }
    void Handle(CServerSocket& socket) override;
};

class CAccountAcceptedMsg final : public CServerMessage
{
public:
    explicit CAccountAcceptedMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::AccountAccepted); }
    void Handle(CServerSocket& socket) override;

    // Non-zero for an account that has just been registered, 0 for a returning user.
    int16_t newAccount = 0;
    // Replaces the id stored from the welcome.
    int32_t userId = 0;
};

class CRegistrationErrorMsg final : public CServerMessage
{
public:
    explicit CRegistrationErrorMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::RegistrationError); }
    void Handle(CServerSocket& socket) override;
    std::string reasonText(const SettingsRecord& settings) const;

    int16_t reason = 0;
};

class CStationTakenMsg final : public CServerMessage
{
public:
    explicit CStationTakenMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::StationTaken); }
    void Handle(CServerSocket& socket) override;
    // The same text as the box Handle() shows, so the two cannot differ.
    std::string windowText() const override { return boxText(); }
    std::string boxText() const;

    std::string owner;
};

} // namespace velkari
