#pragma once
// The application object: refuses a second copy, loads the settings and the
// MyStation data, runs the player window modally, then closes the connection and
// saves. It owns every object that exists once and hands them to those that need
// them.

#include "app/options.h"
#include "platform/clock.h"
#include "platform/keystore.h"
#include "platform/secretstore.h"
#include "settings/mystationfile.h"
#include "settings/settingsstore.h"
#include "ui/qtprompts.h"

#include <functional>
#include <memory>

namespace velkari {

class PlayerWorld;

class CPlayerApp
{
public:
    // Runs the player window modally; returns when it has closed.
    using WindowRunner = std::function<void(CPlayerApp&)>;

    explicit CPlayerApp(Options options, WindowRunner runWindow = {});
    ~CPlayerApp();

    // The whole life of the program; the process exit code.
    int InitInstance();

    const Options& options() const { return m_options; }
    StoredState& state() { return m_state; }
    Prompts& prompts() { return m_prompts; }
    QtPrompts& qtPrompts() { return m_prompts; }
    const Clock& clock() const { return m_clock; }
    // Where the settings without a field in the record are kept.
    KeyStore& keys() { return m_keys; }
    // The server address and local port in force for this run.
    std::string serverAddress() const;
    int localPort() const;
    // The face's scale: chosen on this or an earlier command line, or nothing to
    // follow the screen.
    std::optional<int> faceScale() const { return m_faceScale; }

    // Writes the record and MyStation.dat now, with the stored web address rather
    // than this run's. Nothing before the settings have been loaded.
    void saveNow();
    // A signal or the session manager asks us to quit: saves first, then ends the
    // window the Exit way (or keeps it from running).
    void quitFromOutside();
    bool quitRequested() const { return m_quitRequested; }

private:
    void runPlayerWindow();
    // Gives the arguments to the player of our data folder; false when it does not
    // answer on the session bus.
    static bool handOver(const std::vector<std::string>& arguments, const std::string& dataDir);

    Options m_options;
    WindowRunner m_runWindow;
    SystemClock m_clock;
    QtPrompts m_prompts;
    DirectoryKeyStore m_keys;
    KeyringSecretStore m_secrets;
    MyStationFile m_file;
    SettingsStore m_store;
    StoredState m_state;
    std::optional<int> m_faceScale;
    bool m_loaded = false;
    bool m_quitRequested = false;
    PlayerWorld* m_world = nullptr; // while the window runs
};

} // namespace velkari
