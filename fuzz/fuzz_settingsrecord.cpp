// Any bytes as the stored settings record ("prefs" in the key store): decoded over
// the defaults, used as the program uses it at start (the login and registration
// requests, the preferences dialog), then saved and read again: it must come back
// the same, with the password never stored.
#include "account/preferences.h"
#include "protocol/requests.h"
#include "protocol/serversocket.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velkari;
    SettingsRecord record{};
    SetDefaults(record);
    SettingsStore::decodeRecord(std::vector<uint8_t>(data, data + size), record);
    UpdateModemFlag(record);
    CLoginMsg::fromSettings(record, ConnectionNumber(1700000000, record, 250)).Frame(1);
    CRegisterMsg::fromSettings(record).Frame(2);
    PreferencesFromSettings(record);

    const std::vector<uint8_t> stored = SettingsStore::encodeRecord(record);
    SettingsRecord again{};
    SetDefaults(again);
    SettingsStore::decodeRecord(stored, again);
    std::memset(record.password, 0, sizeof record.password);
    if (stored.size() != sizeof record || std::memcmp(&record, &again, sizeof record) != 0)
        std::abort();
    return 0;
}
