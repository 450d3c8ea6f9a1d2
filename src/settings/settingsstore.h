#pragma once
// Loading and saving the settings record and what the MyStation data file holds.
// The record is stored as the key store's binary value "prefs", every byte
// combined with one mask byte; the password never goes into it but into the secret
// store. Text values beside it hold settings the record has no field for.

#include "state/settingsrecord.h"
#include "stations/mystation.h"
#include "stations/playhistory.h"
#include "stations/station.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkari {

class KeyStore;
class MyStationFile;
class Prompts;
class SecretStore;

inline constexpr const char* kPrefsValue = "prefs";
inline constexpr const char* kServerAddressValue = "server";
// The service's channel key, apart from the address, so that an older player
// still reads the address it knows.
inline constexpr const char* kServerKeyValue = "serverkey";
inline constexpr const char* kLocalPortValue = "localport";
inline constexpr const char* kPlaylistValue = "playlist";
inline constexpr const char* kWindowPositionValue = "window";
inline constexpr uint8_t kScrambleMask = 0x5A;
inline constexpr const char* kDefaultWebBaseUrl = "http://127.0.0.1:3168/";
inline constexpr const char* kDefaultServerSetting = "127.0.0.1:3167";
inline constexpr int kDefaultPort = 3167;

// Everything that lives from start-up to exit and is saved at exit.
struct StoredState
{
    SettingsRecord settings{};
    StationCatalogue catalogue;
    PlayHistory history;
    MyStationList myStation;
    // Key-store text values without a record field. The address may end in "#KEY".
    std::string serverAddress = kDefaultServerSetting;
    int localPort = kDefaultPort;
    // The whole path of the playlist file; the record's field holds what fits.
    std::string playlistFile;
    // Where the player window's top left corner was on the desktop ("x,y"); nothing
    // before the first run, or where the desktop does not say (Wayland).
    std::optional<std::pair<int, int>> windowPosition;
};

void SetDefaults(SettingsRecord& record);
// "x,y" as the window position is stored; nothing for anything else.
std::optional<std::pair<int, int>> ParseWindowPosition(const std::string& text);
// Modem speeds ("3", "5") and "other/ don't know" ("o") count as a modem.
void UpdateModemFlag(SettingsRecord& record);
// XOR with the mask; its own inverse.
void Scramble(std::vector<uint8_t>& bytes);

class SettingsStore
{
public:
    SettingsStore(KeyStore& keys, SecretStore& secrets, MyStationFile& file, Prompts& prompts);

    void LoadSettings(StoredState& state);
    void SaveSettings(StoredState& state);

    // A web base for this run only (the command line's): the loaded record carries
    // it, and every save stores the base that was loaded instead. Set before the
    // load.
    void setRunOnlyWebBase(std::optional<std::string> base) { m_runWebBase = std::move(base); }

    // The record's stored bytes: scrambled, with the password field empty.
    static std::vector<uint8_t> encodeRecord(const SettingsRecord& record);
    // A stored value of any length over the defaults: the bytes it holds are kept,
    // the rest stay default, bytes past the record are ignored.
    static void decodeRecord(const std::vector<uint8_t>& stored, SettingsRecord& record);

private:
    KeyStore& m_keys;
    SecretStore& m_secrets;
    MyStationFile& m_file;
    Prompts& m_prompts;
    bool m_keyOpen = false;
    std::string m_loadedUser; // whose password the secret store held at start
    std::pair<std::string, std::string> m_storedSecret; // what the secret store holds
    std::optional<std::string> m_runWebBase;
    std::string m_loadedWebBase;
};

} // namespace velkari
