/*
 * Defines the message classes for streams, track information, headlines, schedule events and pane
 * spots. A constructor copies what it needs out of the payload, so the span has to live only until
 * it returns; Handle then acts on the public members. TypeCode ties a class to its ServerType
 * value, which has to fit the payload that the constructor decodes.
 */
#pragma once
// Server messages about the schedule and the track being played.

#include "protocol/servermessage.h"
#include "wire/messagetypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace velkari {

class CPlayStreamMsg final : public CServerMessage
{
public:
    explicit CPlayStreamMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::PlayStream); }
    void Handle(CServerSocket& socket) override;

    std::string streamUrl;
};

class CTrackInfoMsg final : public CServerMessage
{
public:
    static constexpr const char* kBadLength = "Bad length in track info";
    explicit CTrackInfoMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::TrackInfo); }
    void Handle(CServerSocket& socket) override;

    int16_t secondaryId = 0;
    int16_t artistId = 0;
    std::string title, album, artist, coverPath, artistPageUrl;
};

class CTrackHeadlinesMsg final : public CServerMessage
{
public:
    explicit CTrackHeadlinesMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::TrackHeadlines); }
    void Handle(CServerSocket& socket) override;

    // Handle compares this with the current track's id, since headlines may name another track.
    int32_t trackId = 0;
    std::string text;
};

class CScheduleEventMsg final : public CServerMessage
{
public:
    explicit CScheduleEventMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::ScheduleEvent); }
    void Handle(CServerSocket& socket) override;

    int16_t kind = 0; // 0 track, 1 pane, 2 pane recall
    // Handed on together with kind to the stations port; neither value is checked here.
    int32_t eventId = 0;
};

class CPaneSpotMsg final : public CServerMessage
{
public:
    explicit CPaneSpotMsg(std::span<const uint8_t> payload);
    int TypeCode() const override { return typeCode(ServerType::PaneSpot); }
    void Handle(CServerSocket& socket) override;

    std::string streamUrl, pictureUrl;
};

} // namespace velkari
