#pragma once
// The station catalogue and the schedule's station side: a station's details and
// its track table, a station gone, the list; tuning, the track chosen, usage,
// MyStation's publication, a listener's station opened, ready for the next event.

#include "wire/codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkari::wire {

inline constexpr std::size_t kMaxTrackRecords = 256;
inline constexpr std::size_t kTrackRecordBytes = 5;
inline constexpr std::size_t kMaxUsageRecords = 5;
inline constexpr std::size_t kStationNameField = 32;

// One track of a station's table.
struct TrackRecord
{
    static constexpr std::size_t kBytes = kTrackRecordBytes;
    static constexpr std::size_t kMinBytes = kBytes;
    int16_t trackId = 0;
    uint8_t ratings = 0; // the listeners' rating in the high four bits, the producer's low
    int16_t artistId = 0;
    bool operator==(const TrackRecord&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.trackId);
        v.u8(m.ratings);
        v.i16(m.artistId);
    }
};

struct StationInfo
{
    static constexpr ServerType kType = ServerType::StationInfo;
    std::string code;
    int32_t userStationId = 0;
    std::string name;
    bool nameTooLong = false;       // read only: the name was cut
    int16_t declaredTrackCount = 0; // read only: as sent; tracks holds what arrived of it
    int16_t noRepeatWindow = 0;
    std::vector<TrackRecord> tracks;
    bool operator==(const StationInfo&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.code(m.code);
        v.i32(m.userStationId);
        // The numbers and the table follow the whole name: read from inside an
        // over-long name they would be letters.
        v.stationName(m.name, m.nameTooLong, AfterLongName::AfterIt);
        v.count(m.declaredTrackCount, m.tracks, kMaxTrackRecords);
        v.i16(m.noRepeatWindow);
        v.records(m.tracks, kMaxTrackRecords);
    }
};

struct StationRemoved
{
    static constexpr ServerType kType = ServerType::StationRemoved;
    std::string code;
    int32_t userStationId = 0;
    bool operator==(const StationRemoved&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.code(m.code);
        v.i32(m.userStationId);
    }
};

struct StationEntry
{
    static constexpr std::size_t kBytes = 0; // as long as its name
    static constexpr std::size_t kMinBytes = kCodeBytes;
    std::string code; // empty for an empty preset
    std::string name;
    bool nameTooLong = false; // read only
    bool operator==(const StationEntry&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.code(m.code);
        v.stationName(m.name, m.nameTooLong, AfterLongName::InsideIt);
    }
};

struct StationList
{
    static constexpr ServerType kType = ServerType::StationList;
    int16_t declaredCount = 0; // read only
    std::vector<StationEntry> entries;
    bool operator==(const StationList&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.count(m.declaredCount, m.entries, INT16_MAX);
        v.records(m.entries, INT16_MAX);
    }
};

struct TuneStation
{
    static constexpr ClientType kType = ClientType::TuneStation;
    std::string code;
    int32_t userStationId = 0;
    bool operator==(const TuneStation&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.code(m.code);
        v.i32(m.userStationId);
    }
};

using TrackChosen = OneNumber<ClientType::TrackChosen>;

struct UsageRecord
{
    static constexpr std::size_t kBytes = kCodeBytes + 4;
    static constexpr std::size_t kMinBytes = kBytes;
    std::string code;
    int32_t minutes = 0;
    bool operator==(const UsageRecord&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.code(m.code);
        v.i32(m.minutes);
    }
};

// Most minutes first; no count: the records fill the payload.
struct StationUsageReport
{
    static constexpr ClientType kType = ClientType::StationUsage;
    std::vector<UsageRecord> records;
    bool operator==(const StationUsageReport&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.remainingRecords(m.records, kMaxUsageRecords);
    }
};

struct MyStationTrack
{
    static constexpr std::size_t kBytes = 3;
    static constexpr std::size_t kMinBytes = kBytes;
    int16_t trackId = 0;
    uint8_t weight = 0;
    bool operator==(const MyStationTrack&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.i16(m.trackId);
        v.u8(m.weight);
    }
};

// No tracks withdraws the publication. A sender cuts an over-long one to fit its
// datagram, so a reader keeps the whole records that arrived.
struct MyStationInfo
{
    static constexpr ClientType kType = ClientType::MyStationInfo;
    std::string name, comments, genre;
    int16_t declaredCount = 0; // read only
    std::vector<MyStationTrack> tracks;
    bool operator==(const MyStationInfo&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.text(m.name);
        v.text(m.comments);
        v.text(m.genre);
        v.count(m.declaredCount, m.tracks, INT16_MAX);
        v.records(m.tracks, INT16_MAX);
    }
};

struct OpenUserStation
{
    static constexpr ClientType kType = ClientType::OpenUserStation;
    std::string name;
    bool operator==(const OpenUserStation&) const = default;
    template <typename M, typename V> static void fields(M& m, V& v)
    {
        v.fixedText(m.name, kStationNameField);
    }
};

using Ready = Bare<ClientType::Ready>;

} // namespace velkari::wire
