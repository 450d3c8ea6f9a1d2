#pragma once
// The station records that travel between the service's messages, the catalogue
// and MyStation: plain data, so the ports of every layer may name them. It
// includes nothing of the program's own.

#include <cstdint>
#include <string>
#include <vector>

namespace velkari {

// One record of the station list message, in the server's order.
struct StationListEntry
{
    std::string code;
    std::string name;
};

// One record of the station usage report: a code and its listening minutes.
struct StationUsage
{
    std::string code;
    int32_t minutes = 0;

    bool operator==(const StationUsage&) const = default;
};

// One track of a published MyStation, as request 14 carries it.
struct MyStationTrackWeight
{
    int16_t trackId = 0;
    uint8_t weight = 5;
};

struct MyStationEntry
{
    int16_t trackId = 0;
    std::string title;
    std::string artist;
};

using MyStationList = std::vector<MyStationEntry>;

} // namespace velkari
