#pragma once
// The player window's menus: the command ids and the items of the three menus the
// face's buttons drop. The window builds its menus from these lists and the command
// table answers every id in them.

#include <QtGlobal>
#include <cstddef>
#include <span>

namespace velkari {

// Menu and command ids.
enum Command : int
{
    CmdSystemAbout = 16,
    CmdAbout = 32772,
    CmdOpenUrl = 32774,
    CmdOpenFile = 32775,
    CmdOptions = 32776,
    CmdRate10 = 32785,
    CmdRate0 = 32795,
    CmdReviewArtist = 32796,
    CmdConnect = 32799,
    CmdDisconnect = 32800,
    CmdExit = 32801,
    CmdStations = 32802,
    CmdAddToMyStation = 32804,
    CmdEditMyStation = 32805,
    CmdReadReviews = 32806,
    CmdBroadcastMyStation = 32807,
};

struct MenuItem
{
    int id; // 0 = separator
    const char* text;
};

inline constexpr MenuItem kMainMenu[] = {
    {CmdAbout, QT_TRANSLATE_NOOP("Face", "About")},
    {CmdOptions, QT_TRANSLATE_NOOP("Face", "&Options...")},
    {CmdStations, QT_TRANSLATE_NOOP("Face", "&Stations...\tS")},
    {CmdOpenUrl, QT_TRANSLATE_NOOP("Face", "Open &URL...\tCtrl+L")},
    {CmdOpenFile, QT_TRANSLATE_NOOP("Face", "Open &File...\tCtrl+O")},
    {0, nullptr},
    {CmdConnect, QT_TRANSLATE_NOOP("Face", "&Connect to Velkari\tCtrl+C")},
    {CmdDisconnect, QT_TRANSLATE_NOOP("Face", "&Disconnect\tCtrl+D")},
    {0, nullptr},
    {CmdExit, QT_TRANSLATE_NOOP("Face", "E&xit\tCtrl+Q")},
};

inline constexpr MenuItem kRateMenu[] = {
    {32785, "10"},
    {32786, "9"},
    {32787, "8"},
    {32788, "7"},
    {32789, "6"},
    {32790, "5"},
    {32791, "4"},
    {32792, "3"},
    {32793, "2"},
    {32794, "1"},
    {32795, "0"},
    {0, nullptr},
    {CmdReviewArtist, QT_TRANSLATE_NOOP("Face", "Review Artist...")},
    {CmdReadReviews, QT_TRANSLATE_NOOP("Face", "Read reviews...")},
};

inline constexpr MenuItem kMyStationMenu[] = {
    {CmdAddToMyStation, QT_TRANSLATE_NOOP("Face", "Add track to Mystation")},
    {CmdEditMyStation, QT_TRANSLATE_NOOP("Face", "Edit Mystation...")},
    {CmdBroadcastMyStation, QT_TRANSLATE_NOOP("Face", "Broadcast Mystation...")},
};

inline constexpr std::span<const MenuItem> kDropMenus[] = {kMainMenu, kRateMenu, kMyStationMenu};

inline constexpr bool isRateCommand(int id)
{
    return id >= CmdRate10 && id <= CmdRate0;
}

// The rating a rate item gives: 10 for the first, 0 for the last.
inline constexpr int rateOf(int id)
{
    return 10 - (id - CmdRate10);
}

} // namespace velkari
