/*
 * Loads and saves StoredState across the key store, the secret store and the MyStation file.
 * LoadSettings lays the stored record over the defaults, looks up the password and has the file
 * fill the catalogue; SaveSettings goes the other way and may run several times. Between them,
 * members remember the web base, user and secret that were loaded, so that a save can tell what
 * changed. The load has to come first: until then m_keyOpen is false and a save skips the key
 * store.
 */
#include "settings/settingsstore.h"

#include "platform/keystore.h"
#include "platform/prompts.h"
#include "platform/secretstore.h"
#include "settings/mystationfile.h"

#include <algorithm>
#include <charconv>

namespace velkari {

void SetDefaults(SettingsRecord& r)
{
    // Zero bytes leave the texts empty and the numbers 0, so fields not named below have a defined
    // value too.
    std::memset(&r, 0, sizeof r);
    r.autoconnect = 1;
    setField(r.connectionSpeed, "56 kbps");
    r.modemConnection = 1;
    r.autoSavePlaylist = 1;
    setField(r.webBaseUrl, kDefaultWebBaseUrl);
    r.ratingMode = 0;
}

void UpdateModemFlag(SettingsRecord& r)
{
    // The first character alone decides: "56 kbps" gives 1, while an empty field or a text
    // starting with '1' gives 0.
    char first = r.connectionSpeed[0];
    r.modemConnection = (first == '3' || first == '5' || first == 'o') ? 1 : 0;
}

void Scramble(std::vector<uint8_t>& bytes)
{
    for (auto& b : bytes)
        b ^= kScrambleMask;
}

SettingsStore::SettingsStore(KeyStore& keys, SecretStore& secrets, MyStationFile& file,
                             Prompts& prompts)
    : m_keys(keys), m_secrets(secrets), m_file(file), m_prompts(prompts)
{
}

std::vector<uint8_t> SettingsStore::encodeRecord(const SettingsRecord& record)
{
    SettingsRecord stored = record;
    // Cleared in the copy and before scrambling; the caller's record keeps its password for the
    // rest of the run.
    std::memset(stored.password, 0, sizeof stored.password);
    const auto* p = reinterpret_cast<const uint8_t*>(&stored);
    std::vector<uint8_t> bytes(p, p + sizeof stored);
    Scramble(bytes);
    return bytes;
}

void SettingsStore::decodeRecord(const std::vector<uint8_t>& stored, SettingsRecord& record)
{
    // The copy is cut to the record's 1432 bytes so that memcpy cannot run past it. With 1000
    // stored bytes, the first 1000 are replaced and the last 432 stay as they were.
    std::vector<uint8_t> plain(stored.begin(),
                               stored.begin() + std::min(stored.size(), sizeof record));
    Scramble(plain);
    if (!plain.empty())
        std::memcpy(&record, plain.data(), plain.size());
}

std::optional<std::pair<int, int>> ParseWindowPosition(const std::string& text)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const auto number = [](const char* begin, const char* end) -> std::optional<int> {
        int value = 0;
        auto [stop, ec] = std::from_chars(begin, end, value);
        // from_chars accepts no leading blank or plus sign, and the whole piece must be used up:
        // "120,80" gives 120 and 80, while "120, 80" and "1,2,3" give nothing.
        if (ec != std::errc() || stop != end || value < -1000000 || value > 1000000)
            return std::nullopt;
        return value;
    };
    const char* s = text.data();
    auto x = number(s, s + comma);
    auto y = number(s + comma + 1, s + text.size());
    if (!x || !y)
        return std::nullopt;
    return std::pair(*x, *y);
}

void SettingsStore::LoadSettings(StoredState& state)
{
    SettingsRecord& r = state.settings;
    m_keyOpen = m_keys.open();
    if (!m_keyOpen)
        m_prompts.messageBox("error reg");
    SetDefaults(r);
    state.playlistFile.clear();
    state.windowPosition.reset();

    if (m_keyOpen) {
        if (auto stored = m_keys.readBinary(kPrefsValue))
            decodeRecord(*stored, r);
        if (auto server = m_keys.readText(kServerAddressValue); server && !server->empty())
            state.serverAddress = *server;
        // Joined to the address with '#', the form that SaveSettings takes apart again.
        if (auto key = m_keys.readText(kServerKeyValue); key && !key->empty())
            state.serverAddress += "#" + *key;
        // The whole path counts only while the record still holds its beginning: a
        // record saved without it names another file.
        if (auto playlist = m_keys.readText(kPlaylistValue)) {
            // The field holds 127 characters and a terminator, so a path of 200 characters is
            // compared by its first 127.
            decltype(r.playlistFile) fits;
            setField(fits, *playlist);
            if (fieldText(fits) == fieldText(r.playlistFile))
                state.playlistFile = *playlist;
        }
        if (auto position = m_keys.readText(kWindowPositionValue))
            state.windowPosition = ParseWindowPosition(*position);
        if (auto port = m_keys.readText(kLocalPortValue)) {
            int value = 0;
            auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
            // Values such as "80x", "0" or "65536" are passed over, and localPort stays as it was.
            if (ec == std::errc() && end == port->data() + port->size() && value > 0 &&
                value < 65536)
                state.localPort = value;
        }
    }

    // Remembered before the override below, since SaveSettings puts this base into the stored
    // copy.
    m_loadedWebBase = fieldText(r.webBaseUrl);
    if (m_runWebBase)
        setField(r.webBaseUrl, *m_runWebBase);

    // A record from an older installation may still carry the password; it is used
    // and moves to the secret store at the next save.
    std::string user = fieldText(r.userName);
    m_loadedUser = user;
    if (r.password[0] == 0 && !user.empty()) {
        if (auto secret = m_secrets.lookup(user)) {
            setField(r.password, *secret);
            // The password is read back from its field, which may have cut it to 15 characters.
            // SaveSettings compares with the field as well, so a cut password does not look like a
            // change.
            m_storedSecret = {user, fieldText(r.password)};
        }
    }

    m_file.ReadMyStationFile(state.catalogue, state.history, state.myStation, r);

    std::string current = fieldText(r.currentStation.name);
    // Must follow the file read, which fills the catalogue: a current station not found there
    // loses its code and name.
    if (!current.empty() && !state.catalogue.FindStationByName(current)) {
        std::memset(r.currentStation.code, 0, sizeof r.currentStation.code);
        std::memset(r.currentStation.name, 0, sizeof r.currentStation.name);
    }
}

void SettingsStore::SaveSettings(StoredState& state)
{
    SettingsRecord& r = state.settings;
    // The data file leaves this station out, so its minutes travel in the record and must be set
    // before the record is encoded.
    if (CStation* my = state.catalogue.FindStationByName(kMyStationName))
        r.myStationMinutes = my->listeningMinutes;

    if (m_keyOpen) {
        SettingsRecord stored = r;
        if (m_runWebBase)
            setField(stored.webBaseUrl, m_loadedWebBase);
        m_keys.writeBinary(kPrefsValue, encodeRecord(stored));
        // Without a '#' this is npos: substr then gives the whole address, and the key is written
        // as an empty text, which LoadSettings ignores.
        const auto hash = state.serverAddress.find('#');
        m_keys.writeText(kServerAddressValue, state.serverAddress.substr(0, hash));
        m_keys.writeText(kServerKeyValue, hash == std::string::npos
                                              ? std::string()
                                              : state.serverAddress.substr(hash + 1));
        m_keys.writeText(kLocalPortValue, std::to_string(state.localPort));
        m_keys.writeText(kPlaylistValue, state.playlistFile);
        if (state.windowPosition)
            m_keys.writeText(kWindowPositionValue,
                             std::to_string(state.windowPosition->first) + "," +
                                 std::to_string(state.windowPosition->second));
    }
    // Both files first: the keyring may keep us waiting.
    m_file.WriteMyStationFile(state.catalogue, state.history, state.myStation, r.playCounter);

    std::string user = fieldText(r.userName);
    std::string password = fieldText(r.password);
    // Saved more than once a run: the keyring hears only of a change.
    if (!user.empty() && !password.empty() && m_storedSecret != std::pair(user, password)) {
        // Remembered only on success, so a failed store is tried again at the next save.
        if (m_secrets.store(user, password))
            m_storedSecret = {user, password};
    }
    // Another account was entered during the run: its predecessor's password goes.
    if (!m_loadedUser.empty() && m_loadedUser != user) {
        m_secrets.remove(m_loadedUser);
        m_loadedUser = user;
    }
}

} // namespace velkari
