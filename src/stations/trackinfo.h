#pragma once
// One track of a station's track table, and the type of the connection's
// current track.

#include <string>

namespace velkari {

struct TrackInfo
{
    int trackId = 0;          // signed 16-bit on the wire
    int listenersRating = 0;  // 0 to 15
    int producerRating = 0;   // 0 to 15
    int userRating = -1;      // 0 to 10, or -1 while not rated
    int artistId = 0;         // signed 16-bit on the wire, 0 when none
    int secondaryId = 0;      // kept from the track information, not used
    std::string title;
    std::string streamUrl;
    std::string album;
    std::string artist;
    std::string artistPageUrl;
    int lastPlayed = 0;  // play counter when the track last started, 0 when never
};

} // namespace velkari
