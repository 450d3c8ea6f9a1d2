#pragma once
// The MyStation data file ("MyStation.dat", the "TStat" file): the station catalogue
// with listening minutes, the play history and the MyStation list, read once at
// start-up and rewritten once at exit. Little-endian; layout:
//   int32 N, N x 45-byte station records (code[4], minutes, userStationId, name[33])
//   int32 M, M x {int32 lastPlayed, int16 trackId, int16 userRating}
//   int32 K, K x {int16 trackId, title\0, artist\0}
// The rewrite goes through a temporary file and a rename, so an interrupted exit
// never leaves half a file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velkari {

class PlayHistory;
class Prompts;
class StationCatalogue;
struct MyStationEntry;
struct SettingsRecord;
using MyStationList = std::vector<MyStationEntry>;

inline constexpr const char* kMyStationFileName = "MyStation.dat";
inline constexpr const char* kTStatOpenError = "Can't open durn TStat file!";
inline constexpr const char* kTStatReadError =
    "Unable to read your MyStation file correctly. The information has probably been lost.";

class MyStationFile
{
public:
    MyStationFile(std::string path, Prompts& prompts);

    // Fills the catalogue (appending), the history and the list from the file,
    // creating it empty when missing. settings is handed to the stations made here.
    void ReadMyStationFile(StationCatalogue& catalogue, PlayHistory& history,
                           MyStationList& myStation, SettingsRecord& settings);
    // Prunes the history, then replaces the file with the lists in memory.
    void WriteMyStationFile(const StationCatalogue& catalogue, PlayHistory& history,
                            const MyStationList& myStation, int32_t playCounter);

    bool isOpen() const { return m_open; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    Prompts& m_prompts;
    bool m_open = false;
};

// Reads the three sections, appending to the lists; false when the bytes end early
// (what was read before stays). Does not make the MyStation station.
bool decodeMyStationFile(std::span<const uint8_t> bytes, StationCatalogue& catalogue,
                         PlayHistory& history, MyStationList& myStation, SettingsRecord& settings);

// The file's bytes for the given lists (the MyStation station is left out).
std::vector<uint8_t> encodeMyStationFile(const StationCatalogue& catalogue,
                                         const PlayHistory& history,
                                         const MyStationList& myStation);

} // namespace velkari
