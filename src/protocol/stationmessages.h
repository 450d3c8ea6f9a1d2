#pragma once
// Server messages about the station catalogue.

#include "ports/protocolports.h"
#include "protocol/servermessage.h"
#include "wire/messagetypes.h"
#include "wire/station.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velkari {

using wire::kMaxStationName;
using wire::kMaxTrackRecords;
using wire::kTrackRecordBytes;

class CStationInfoMsg final : public CServerMessage
{
public:
    explicit CStationInfoMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::StationInfo); }
    void Handle(CServerSocket& socket) override;
    StationInfo info() const;

    std::string code;
    int32_t userStationId = 0;
    std::string name;
    // As received, and as kept: 0 to 256 and never more than the records present.
    int16_t declaredTrackCount = 0;
    int trackCount = 0;
    int16_t noRepeatWindow = 0;
    std::vector<uint8_t> trackTable; // trackCount records of 5 bytes
};

class CStationRemovedMsg final : public CServerMessage
{
public:
    explicit CStationRemovedMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::StationRemoved); }
    void Handle(CServerSocket& socket) override;

    std::string code;
    int32_t userStationId = 0;
};

class CStationListMsg final : public CServerMessage
{
public:
    explicit CStationListMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::StationList); }
    void Handle(CServerSocket& socket) override;

    int16_t declaredCount = 0;
    // The complete records present, at most declaredCount.
    std::vector<StationListEntry> entries;
};

} // namespace velkari
