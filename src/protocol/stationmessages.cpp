/*
 * Turns messages about the station catalogue into calls on the stations port. Each constructor
 * decodes its payload and keeps the fields; Handle passes them on later, so a message can wait in
 * the connection's line between the two steps. A name that is too long adds a parse notice, and
 * the remaining fields are still taken.
 */
#include "protocol/stationmessages.h"

#include "protocol/serversocket.h"

#include <algorithm>

namespace velkari {

namespace {

constexpr const char* kNameTooLong = "Error in station: name length too long.";

} // namespace

CStationInfoMsg::CStationInfoMsg(std::span<const uint8_t> payload)
{
    wire::StationInfo m;
    wire::decode(payload, m);
    code = std::move(m.code);
    userStationId = m.userStationId;
    name = std::move(m.name);
    if (m.nameTooLong)
        addParseNotice(kNameTooLong);
    declaredTrackCount = m.declaredTrackCount;
    noRepeatWindow = m.noRepeatWindow;
    // A server may claim more records than it sent, or a negative number: the
    // table holds the records that came.
    trackCount = static_cast<int>(m.tracks.size());
    // Encoding the decoded records again keeps the table in step with trackCount: three records at
    // 5 bytes give 15 bytes, even if ten were declared.
    wire::Encoder table;
    for (const wire::TrackRecord& t : m.tracks)
        wire::encode(t, table);
    trackTable = table.take();
}

// Copies the fields, leaving the message intact. declaredTrackCount is left out, so the receiver
// gets only the count that matches the table.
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
    wire::StationRemoved m;
    wire::decode(payload, m);
    code = std::move(m.code);
    userStationId = m.userStationId;
}

void CStationRemovedMsg::Handle(CServerSocket& socket)
{
    socket.ports().stations.RemoveStation(code, userStationId);
}

CStationListMsg::CStationListMsg(std::span<const uint8_t> payload)
{
    wire::StationList m;
    wire::decode(payload, m);
    declaredCount = m.declaredCount;
    for (wire::StationEntry& e : m.entries) {
        // Checked before the code, so an entry dropped below still leaves its notice.
        if (e.nameTooLong)
            addParseNotice(kNameTooLong);
        // An empty code is how an empty preset looks; no station can have it.
        if (!e.code.empty())
            entries.push_back({std::move(e.code), std::move(e.name)});
    }
}

void CStationListMsg::Handle(CServerSocket& socket)
{
    socket.ports().stations.ApplyStationList(entries);
}

} // namespace velkari
