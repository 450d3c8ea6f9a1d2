/*
 * Compares two snapshots of the player's state to find which properties desktop clients must be
 * told about, and turns properties and statuses into the texts used by MPRIS, the desktop's media
 * player interface.
 */
#include "platform/mediaplayer.h"

#include <cmath>

namespace velkari {

// The result follows the order of the checks, holds a property at most once, and is empty when
// nothing differs. A volume going from 0.5 to 0.5004 is left out, while one going to 0.502 is
// listed.
std::vector<MediaProperty> ChangedMediaProperties(const MediaState& before, const MediaState& after)
{
    std::vector<MediaProperty> changed;
    if (before.status != after.status)
        changed.push_back(MediaProperty::PlaybackStatus);
    // One differing field is enough, so a new id with the same title still counts as new metadata.
    if (before.track != after.track)
        changed.push_back(MediaProperty::Metadata);
    // The mixer counts in steps; a change below a thousandth is the same volume.
    if (before.hasVolume != after.hasVolume || std::fabs(before.volume - after.volume) > 1e-3)
        changed.push_back(MediaProperty::Volume);
    if (before.canGoNext != after.canGoNext)
        changed.push_back(MediaProperty::CanGoNext);
    if (before.canGoPrevious != after.canGoPrevious)
        changed.push_back(MediaProperty::CanGoPrevious);
    if (before.canPlay != after.canPlay)
        changed.push_back(MediaProperty::CanPlay);
    if (before.canPause != after.canPause)
        changed.push_back(MediaProperty::CanPause);
    if (before.canSeek != after.canSeek)
        changed.push_back(MediaProperty::CanSeek);
    return changed;
}

// Clients match these strings exactly, so their spelling is part of the interface.
const char* MediaPropertyName(MediaProperty p)
{
    switch (p) {
    case MediaProperty::PlaybackStatus:
        return "PlaybackStatus";
    case MediaProperty::Metadata:
        return "Metadata";
    case MediaProperty::Volume:
        return "Volume";
    case MediaProperty::CanGoNext:
        return "CanGoNext";
    case MediaProperty::CanGoPrevious:
        return "CanGoPrevious";
    case MediaProperty::CanPlay:
        return "CanPlay";
    case MediaProperty::CanPause:
        return "CanPause";
    case MediaProperty::CanSeek:
        return "CanSeek";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

const char* MediaStatusName(MediaStatus s)
{
    switch (s) {
    case MediaStatus::Playing:
        return "Playing";
    case MediaStatus::Paused:
        return "Paused";
    case MediaStatus::Stopped:
        return "Stopped";
    }
    return "Stopped";
}

} // namespace velkari
