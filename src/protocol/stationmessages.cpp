#include "protocol/stationmessages.h"

#include "protocol/payloadreading.h"
#include "protocol/serversocket.h"

#include <algorithm>

namespace velkari {

namespace {

constexpr const char* kNameTooLong = "Error in station: name length too long.";

} // namespace

CStationInfoMsg::CStationInfoMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    code = in.fixedText(4);
    userStationId = in.i32();
    bool tooLong = false;
    // The numbers and the track table follow the whole name: read from inside an
    // over-long name they would be letters.
    name = readStationName(in, kMaxStationName, tooLong, AfterLongName::AfterIt);
    if (tooLong)
        addParseNotice(kNameTooLong);
    declaredTrackCount = in.i16();
    noRepeatWindow = in.i16();
    // A server may claim more records than it sent, or a negative number.
    std::size_t present =
        std::min(in.remaining() / kTrackRecordBytes, static_cast<std::size_t>(kMaxTrackRecords));
    trackCount = std::clamp<int>(declaredTrackCount, 0, static_cast<int>(present));
    auto table = in.bytes(static_cast<std::size_t>(trackCount) * kTrackRecordBytes);
    trackTable.assign(table.begin(), table.end());
}

StationInfo CStationInfoMsg::info() const
{
    StationInfo i;
    i.code = code;
    i.name = name;
    i.userStationId = userStationId;
    i.trackCount = trackCount;
    i.noRepeatWindow = noRepeatWindow;
    i.trackTable = trackTable;
    return i;
}

void CStationInfoMsg::Handle(CServerSocket& socket)
{
    socket.ports().stations.ApplyStationInfo(info());
}

CStationRemovedMsg::CStationRemovedMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    code = in.fixedText(4);
    userStationId = in.i32();
}

void CStationRemovedMsg::Handle(CServerSocket& socket)
{
    socket.ports().stations.RemoveStation(code, userStationId);
}

CStationListMsg::CStationListMsg(std::span<const uint8_t> payload)
{
    ByteReader in(payload);
    declaredCount = in.i16();
    for (int i = 0; i < declaredCount && !in.atEnd(); ++i) {
        std::string code = in.fixedText(4);
        if (in.failed())
            break; // a record cut short inside its code
        bool tooLong = false;
        std::string name = readStationName(in, kMaxStationName, tooLong);
        if (tooLong)
            addParseNotice(kNameTooLong);
        // An empty code is how an empty preset looks; no station can have it.
        if (!code.empty())
            entries.push_back({std::move(code), std::move(name)});
    }
}

void CStationListMsg::Handle(CServerSocket& socket)
{
    socket.ports().stations.ApplyStationList(entries);
}

} // namespace velkari
