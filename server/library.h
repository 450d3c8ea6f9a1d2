#pragma once
// The music the service plays, read from a library folder:
//   LIBRARY/<station folder>/...     every subfolder is a station; its MP3 files, in
//                                    any depth, are the station's tracks
//   LIBRARY/<station>/station.ini    optional: code, name, description, norepeat,
//                                    and "rating <file> = N" producer ratings (0-15)
//   cover: <track>.jpg beside the track, else cover.jpg or folder.jpg in the
//          track's folder, else in the station folder, else the picture inside
//          the file's tag (made into a 47 x 47 JPEG, kept in memory)
//   LIBRARY/_banners/<name>.jpg      sponsor banners (404 x 60); <name>.ini may give
//                                    "link = URL"
//   LIBRARY/_spots/<name>.mp3        spots played in pane events, with <name>.jpg as
//                                    the liner picture (404 x 60)
// Folders starting with "_" or "." are never stations. Ids come from the store, so
// a track keeps its id (and its ratings) across rescans and restarts.

#include "store.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkari::server {

inline constexpr int kDefaultProducerRating = 5;
// The player reads a picture in one read of at most this many bytes.
inline constexpr std::uintmax_t kMaxPictureBytes = 24024;

struct LibraryTrack
{
    int32_t id = 0;
    int16_t artistId = 0;
    int16_t albumId = 0;
    std::string title, artist, album; // UTF-8, as the tags have them
    std::filesystem::path file;
    std::filesystem::path cover; // a picture file; empty when there is none
    // Made from the file's own picture when there is no picture file; null when
    // there is neither.
    std::shared_ptr<const std::string> coverImage;
    int trackNumber = 0; // from the tag; 0 when it has none
    int producerRating = kDefaultProducerRating;
    std::string stationCode;
};

struct LibraryStation
{
    std::string code; // at most four characters
    std::string name; // UTF-8, at most 32 bytes
    std::string description;
    int16_t noRepeatWindow = 0;
    std::vector<int32_t> trackIds; // in file-name order
};

struct LibraryBanner
{
    int16_t id = 0;
    std::filesystem::path image;
    std::string link; // empty: the service's own sponsor page
};

struct LibrarySpot
{
    int32_t id = 0;
    std::filesystem::path stream;
    std::filesystem::path picture; // empty when there is none
};

class Library
{
public:
    std::filesystem::path root;           // the library folder, symlinks resolved; empty: none
    std::vector<LibraryStation> stations; // ordered by folder name
    std::map<int32_t, LibraryTrack> tracks;
    std::map<int32_t, std::string> artists;
    std::vector<LibraryBanner> banners;
    std::vector<LibrarySpot> spots;

    const LibraryTrack* track(int32_t id) const;
    const LibraryStation* station(std::string_view code) const;
    const LibraryBanner* banner(int32_t id) const;
    const LibrarySpot* spot(int32_t id) const;
};

// Reads the folder; tags are read again only for files that changed since the
// last scan. Problems (unreadable folders, pictures too large for the player, ids
// exhausted) are reported as warnings and the rest of the library is kept.
class LibraryScanner
{
public:
    LibraryScanner(std::filesystem::path root, Store& store);
    std::shared_ptr<const Library> scan(std::vector<std::string>& warnings);

private:
    struct Cached
    {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type mtime;
        std::string title, artist, album;
        int trackNumber = 0;
        // The cover made from the tag's picture once it was needed (null: none).
        std::optional<std::shared_ptr<const std::string>> embeddedCover;
        int32_t trackId = 0; // ids from the store, so an unchanged file asks it nothing
        int16_t artistId = 0, albumId = 0;
    };

    std::filesystem::path m_root;
    Store& m_store;
    std::map<std::filesystem::path, Cached> m_tags;
};

// True for the names of files a scan reads (tracks, pictures, station and banner
// settings): a change to any other file, a store's own beside them say, is no change
// to the library.
bool isLibraryFile(const std::filesystem::path& file);

// A station code made from a folder name: its first four letters or digits in
// lower case; "mysn" and "plik" are the player's own and never used.
std::string codeFromFolderName(std::string_view folder);

} // namespace velkari::server
