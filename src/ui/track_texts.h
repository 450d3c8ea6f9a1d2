#pragma once
// How the window names what plays: the song in its title and the display's
// reading, and the track line's tooltip. Names from the service and the tags show
// as they are, never read as markup.

#include <QString>
#include <string>

namespace velkari {

struct TrackInfo;

// "Artist - Title", or whichever of the two there is; empty for neither (UTF-8 in).
QString NowPlayingSong(const std::string& title, const std::string& artist);
// "artist - A  |  album - B  |  track - C", the labels translated.
QString TrackLineTip(const TrackInfo& track);

} // namespace velkari
