#pragma once
// The player's command line.

#include <optional>
#include <string>
#include <vector>

namespace velkari {

struct Options
{
    std::string dataDir;                    // MyStation.dat and the picture file live here
    std::optional<std::string> server;      // HOST[:PORT] for this run
    std::optional<int> localPort;           // local UDP port for this run
    std::optional<std::string> audioOutput; // DRIVER[:DEVICE]
    std::optional<std::string> webBase;     // web base URL for this run
    std::optional<std::string> caFile;      // authorities trusted beside the system's
    // --scale: each face pixel as N x N screen pixels; nothing means "auto",
    // following the screen. Kept for later runs.
    bool scaleGiven = false;
    std::optional<int> scale;
    // Set at start, not parsed: the smaller scale this run shows at because the
    // screen cannot hold the player's windows at the chosen one.
    std::optional<int> fittedScale;
    // Files, playlists and stream addresses to play, in order.
    std::vector<std::string> open;
    bool help = false;
    bool version = false;
    std::string error; // non-empty when the command line is wrong
};

// $XDG_DATA_HOME/Velkari, or ~/.local/share/Velkari.
std::string defaultDataDir();
Options parseOptions(const std::vector<std::string>& args);
const char* usageText();
// "velkari 0.8" and a line feed.
std::string versionText();

} // namespace velkari
