#pragma once
// The tracks and the schedule's events: a stream to play and the track's details,
// its headlines, the next event, a pane spot; the player's track played, rating,
// review, artist page and pane events started.

#include "wire/codec.h"

#include <cstdint>
#include <string>

namespace velkari::wire {

struct PlayStream
{
    static constexpr ServerType kType = ServerType::PlayStream;
    int32_t trackId = 0;
    std::string url;
    bool operator==(const PlayStream&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i32(m.trackId);
        v.text(m.url);
    }
};

struct TrackInfo
{
    static constexpr ServerType kType = ServerType::TrackInfo;
    int32_t trackId = 0;
    int16_t secondaryId = 0; // the album's id
    int16_t artistId = 0;
    int16_t reserved = 0;
    std::string title, album, artist;
    std::string coverPath; // an address without its scheme
    std::string artistPage;
    bool operator==(const TrackInfo&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i32(m.trackId);
        v.i16(m.secondaryId);
        v.i16(m.artistId);
        v.i16(m.reserved);
        v.text(m.title);
        v.text(m.album);
        v.text(m.artist);
        v.text(m.coverPath);
        v.text(m.artistPage);
    }
};

// Lines separated by line feeds, to the end of the payload.
struct TrackHeadlines
{
    static constexpr ServerType kType = ServerType::TrackHeadlines;
    int32_t trackId = 0;
    std::string lines;
    bool operator==(const TrackHeadlines&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i32(m.trackId);
        v.tail(m.lines);
    }
};

struct ScheduleEvent
{
    static constexpr ServerType kType = ServerType::ScheduleEvent;
    int16_t kind = 0; // 0 a track, 1 a pane, 2 a pane's recall
    int32_t eventId = 0;
    bool operator==(const ScheduleEvent&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.kind);
        v.i32(m.eventId);
    }
};

struct PaneSpot
{
    static constexpr ServerType kType = ServerType::PaneSpot;
    int16_t reserved = 0;
    std::string streamUrl, pictureUrl;
    bool operator==(const PaneSpot&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.reserved);
        v.text(m.streamUrl);
        v.text(m.pictureUrl);
    }
};

struct TrackPlayed
{
    static constexpr ClientType kType = ClientType::TrackPlayed;
    int16_t trackId = 0;
    std::string stationCode;
    bool operator==(const TrackPlayed&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.trackId);
        v.code(m.stationCode);
    }
};

// A first rating sends the rating; a changed one sends the change.
struct RateTrack
{
    static constexpr ClientType kType = ClientType::RateTrack;
    int16_t trackId = 0;
    int16_t hadRating = 0; // 1 when the track was rated before, else 0
    int16_t value = 0;
    bool operator==(const RateTrack&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.trackId);
        v.i16(m.hadRating);
        v.i16(m.value);
    }
};

struct Review
{
    static constexpr ClientType kType = ClientType::Review;
    int32_t trackId = 0;
    int16_t rating = 0;
    std::string subject, text;
    bool operator==(const Review&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i32(m.trackId);
        v.i16(m.rating);
        v.text(m.subject);
        v.text(m.text);
    }
};

using ArtistInfo = OneNumber<ClientType::ArtistInfo>;
using PaneEventStarted = OneNumber<ClientType::PaneEventStarted>;
using PaneRecallStarted = OneNumber<ClientType::PaneRecallStarted>;

} // namespace velkari::wire
