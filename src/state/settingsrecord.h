#pragma once
// The settings record: all settings, the account and a few counters in one
// fixed 1432-byte record. It is read once at start-up and written once at exit;
// in between every part of the program reads and writes its fields in memory.
// Integers are little-endian and texts zero-terminated within their field, so the
// struct's bytes are the stored bytes (before scrambling).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velkari {

static_assert(std::endian::native == std::endian::little,
              "the record is stored as its in-memory bytes");

// Copies s into a fixed text field, cut so that the terminator always fits.
template <std::size_t N> void setField(char (&field)[N], std::string_view s)
{
    std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
    std::memcpy(field, s.data(), n);
    std::memset(field + n, 0, N - n);
}

// Reads a fixed text field up to its terminator, never past the field.
template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return std::string(field, n);
}

// A preset or the current station: code, name, user-station id.
struct StationRef
{
    char code[5];          // four letters and a terminator; empty marks an empty preset
    char name[35];         // display name, at most 32 characters occur
    int32_t userStationId; // 0 for a service station

    bool isEmpty() const { return code[0] == 0; }
};
static_assert(sizeof(StationRef) == 44);
static_assert(offsetof(StationRef, name) == 5);
static_assert(offsetof(StationRef, userStationId) == 40);

struct SettingsRecord
{
    int32_t reserved0;
    int32_t runCounter;
    int32_t loginCounter;
    int32_t playCounter;
    int16_t showRemainingTime;
    int16_t autoconnect;
    char lastUrl[128];
    int32_t userId;
    char webBaseUrl[128];
    int32_t myStationMinutes;
    char myStationPublicName[32];
    int16_t myStationPublic;
    char myStationComments[200];
    char myStationGenre[34];
    StationRef presets[5];
    StationRef currentStation;
    char reserved816[44];
    int16_t accountConfirmed;
    char userName[32];
    char password[16];
    char email[96];
    char zipCode[16];
    char connectionSpeed[24];
    char ageRange[16];
    char favouriteMusic[32];
    int16_t receiveMailings;
    char gender[16];
    char lastUserStationName[32];
    int32_t alwaysOnTop;
    int32_t ratingMode;
    int32_t reserved1152;
    int32_t modemConnection;
    int32_t reserved1160;
    int32_t playlistActive;
    char reserved1168[128];
    char playlistFile[128];
    int16_t lastArtist;
    int16_t reserved1426;
    int32_t autoSavePlaylist;
};

inline constexpr std::size_t kSettingsRecordSize = 1432;
static_assert(sizeof(SettingsRecord) == kSettingsRecordSize);
static_assert(offsetof(SettingsRecord, runCounter) == 4);
static_assert(offsetof(SettingsRecord, loginCounter) == 8);
static_assert(offsetof(SettingsRecord, playCounter) == 12);
static_assert(offsetof(SettingsRecord, showRemainingTime) == 16);
static_assert(offsetof(SettingsRecord, autoconnect) == 18);
static_assert(offsetof(SettingsRecord, lastUrl) == 20);
static_assert(offsetof(SettingsRecord, userId) == 148);
static_assert(offsetof(SettingsRecord, webBaseUrl) == 152);
static_assert(offsetof(SettingsRecord, myStationMinutes) == 280);
static_assert(offsetof(SettingsRecord, myStationPublicName) == 284);
static_assert(offsetof(SettingsRecord, myStationPublic) == 316);
static_assert(offsetof(SettingsRecord, myStationComments) == 318);
static_assert(offsetof(SettingsRecord, myStationGenre) == 518);
static_assert(offsetof(SettingsRecord, presets) == 552);
static_assert(offsetof(SettingsRecord, currentStation) == 772);
static_assert(offsetof(SettingsRecord, reserved816) == 816);
static_assert(offsetof(SettingsRecord, accountConfirmed) == 860);
static_assert(offsetof(SettingsRecord, userName) == 862);
static_assert(offsetof(SettingsRecord, password) == 894);
static_assert(offsetof(SettingsRecord, email) == 910);
static_assert(offsetof(SettingsRecord, zipCode) == 1006);
static_assert(offsetof(SettingsRecord, connectionSpeed) == 1022);
static_assert(offsetof(SettingsRecord, ageRange) == 1046);
static_assert(offsetof(SettingsRecord, favouriteMusic) == 1062);
static_assert(offsetof(SettingsRecord, receiveMailings) == 1094);
static_assert(offsetof(SettingsRecord, gender) == 1096);
static_assert(offsetof(SettingsRecord, lastUserStationName) == 1112);
static_assert(offsetof(SettingsRecord, alwaysOnTop) == 1144);
static_assert(offsetof(SettingsRecord, ratingMode) == 1148);
static_assert(offsetof(SettingsRecord, modemConnection) == 1156);
static_assert(offsetof(SettingsRecord, playlistActive) == 1164);
static_assert(offsetof(SettingsRecord, reserved1168) == 1168);
static_assert(offsetof(SettingsRecord, playlistFile) == 1296);
static_assert(offsetof(SettingsRecord, lastArtist) == 1424);
static_assert(offsetof(SettingsRecord, autoSavePlaylist) == 1428);

} // namespace velkari
