#pragma once
// The MyStation list: the user's personal station, built from tracks heard on the
// service. At 20 entries it becomes a catalogue station of its own.

#include "state/stationrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velkari {

// The weight MyStation publishes for a track, from its last history rating
// (hasEntry false when the track has no history entry).
uint8_t MyStationWeight(bool hasEntry, int lastRating);

class CStation;
class PlayHistory;

inline constexpr int kMyStationMinimumTracks = 20;

// Replaces the station's track table with one track per entry (at most 256),
// rated 5 by producer and listeners, then applies the play history.
void RebuildMyStationTracks(CStation& station, const MyStationList& list,
                            const PlayHistory& history);

} // namespace velkari
