/*
 * Derives what MyStation broadcasts, a weight per track and a station track table, from the list
 * and the play history.
 */
#include "stations/mystation.h"

#include "stations/playhistory.h"
#include "stations/station.h"

namespace velkari {

uint8_t MyStationWeight(bool hasEntry, int lastRating)
{
    // A rating of 0 counts as unrated.
    if (!hasEntry || lastRating <= 0)
        return 5;
    // So 1 and 2 give 3, 7 stays 7 and 12 gives 10.
    if (lastRating <= 2)
        return 3;
    return static_cast<uint8_t>(std::min(lastRating, 10));
}

void RebuildMyStationTracks(CStation& station, const MyStationList& list,
                            const PlayHistory& history)
{
    station.clearTracks();
    for (const auto& entry : list) {
        if (station.trackCount() >= kMaxStationTracks)
            break;
        auto track = std::make_unique<TrackInfo>();
        track->trackId = entry.trackId;
        track->listenersRating = 5;
        track->producerRating = 5;
        station.tracks.push_back(std::move(track));
    }
    // Must follow the loop, because ApplyHistory only fills tracks already in the table.
    history.ApplyHistory(station);
}

} // namespace velkari
