#pragma once
// The idle player as the benchmarks start it: a private home whose confirmed
// account stays out of the service, the test display (scripts/test-services), and
// a server address nobody answers on, so the window comes up in the local state
// with nothing playing.

#include "../tests/support/freeport.h"
#include "platform/keystore.h"
#include "settings/settingsstore.h"
#include "state/settingsrecord.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velkari::bench {

inline bool writePlayerSettings(const std::string& configHome)
{
    SettingsRecord record{};
    SetDefaults(record);
    record.autoconnect = 0;
    record.accountConfirmed = 1;
    setField(record.userName, "bench");
    DirectoryKeyStore keys(configHome + "/Velkari/Player");
    return keys.open() && keys.writeBinary(kPrefsValue, SettingsStore::encodeRecord(record));
}

// The player in its own process group, its output appended to `log`; `env` adds to
// or replaces the environment.
inline pid_t spawnPlayer(const std::string& player, const std::string& home, const std::string& log,
                         const std::vector<std::pair<std::string, std::string>>& env = {})
{
    const std::string port = std::to_string(velkari::test::freeLoopbackPort(SOCK_DGRAM));
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setsid();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("DISPLAY", std::getenv("VELKARI_TEST_DISPLAY"), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    if (std::FILE* out = std::fopen(log.c_str(), "a")) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
    }
    execl(player.c_str(), player.c_str(), "--server", "127.0.0.1:9", "--local-port", port.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

} // namespace velkari::bench
