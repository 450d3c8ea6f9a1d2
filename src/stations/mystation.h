#pragma once
// The MyStation list: the user's personal station, built from tracks heard on the
// service. At 20 entries it becomes a catalogue station of its own.

#include <cstdint>
#include <string>
#include <vector>

namespace velkari {

// One track of a published MyStation, as request 14 carries it.
struct MyStationTrackWeight
{
    int16_t trackId = 0;
    uint8_t weight = 5;
};

// The weight MyStation publishes for a track, from its last history rating
// (hasEntry false when the track has no history entry).
uint8_t MyStationWeight(bool hasEntry, int lastRating);

class CStation;
class PlayHistory;

inline constexpr int kMyStationMinimumTracks = 20;

struct MyStationEntry
{
    int16_t trackId = 0;
    std::string title;
    std::string artist;
};

using MyStationList = std::vector<MyStationEntry>;

// Replaces the station's track table with one track per entry (at most 256),
// rated 5 by producer and listeners, then applies the play history.
void RebuildMyStationTracks(CStation& station, const MyStationList& list,
                            const PlayHistory& history);

} // namespace velkari
