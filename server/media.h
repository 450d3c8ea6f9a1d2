#pragma once
// Where players fetch media: streams, covers, banners and liner pictures. By
// default the service's own web side serves them by number; with a media base
// (--media-base) the addresses name the files' places inside the library folder
// instead, so any static web server or CDN pointed at that folder serves them.

#include "library.h"

#include <optional>
#include <string>

namespace velkari::server {

class MediaAddresses
{
public:
    // `webBase` is the built-in web side ("http://host:port/"); `mediaBase` is
    // empty or an http:// address ending in "/".
    MediaAddresses(std::string webBase, std::string mediaBase);

    std::string trackStream(const Library& lib, const LibraryTrack& t) const;
    // A cover's location without its leading "http://", as the player expects it.
    std::string trackCover(const Library& lib, const LibraryTrack& t) const;
    std::string spotStream(const Library& lib, const LibrarySpot& s) const;
    std::string spotLiner(const Library& lib, const LibrarySpot& s) const;
    std::string bannerPicture(const Library& lib, const LibraryBanner& b) const;

private:
    // The media base's address of a file, or null when the file is not inside the
    // library (a picture the scanner made, say): the web side serves that one.
    std::optional<std::string> inLibrary(const Library& lib,
                                         const std::filesystem::path& file) const;

    std::string m_webBase;
    std::string m_mediaBase;
};

// A media base as given on the command line, checked: http:// with a host, no
// query or fragment; a missing final "/" is added. Null when unusable.
std::optional<std::string> normaliseMediaBase(const std::string& text);

// Each byte outside the unreserved set of RFC 3986 (and "/") as %XX.
std::string percentEncodePath(const std::string& path);

} // namespace velkari::server
