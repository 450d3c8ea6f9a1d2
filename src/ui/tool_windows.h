#pragma once
// The windows of their own that the face's buttons and menu open: the playlist,
// the equalizer, the stations window and the options sheet, each over the player
// window. User-interface thread only.

#include "playback/replaygain.h"
#include "ports/uiports.h"

#include <QColor>
#include <functional>
#include <string>

namespace velkari {

class CPlayerEvents;
class MessageSender;
class PlaylistTool;
class Prompts;
class Stations;
class StationsWindowHost;
class playerdialog;
struct ConnectionState;
struct SettingsRecord;

class PlayerToolWindows final : public ToolWindows
{
public:
    // Everything the windows work on; all of it outlives this object.
    struct Parts
    {
        playerdialog& window;
        PlaylistTool& playlist;
        CPlayerEvents& decoder;
        StationsWindowHost& stationsWindow;
        Stations& stations;
        SettingsRecord& settings;
        Prompts& prompts;
        const ConnectionState& connection;
        // Where the options send the speed class request while connected.
        MessageSender& sender;
        QColor dialogColour;
        // Where a quit from outside writes an unnamed playlist with changes.
        std::string keptPlaylistFile;
    };

    explicit PlayerToolWindows(Parts parts) : m_parts(parts) {}
    // The options' high-contrast choice: where it is read and where a new one goes.
    void setHighContrast(std::function<bool()> current, std::function<void(bool)> choose)
    {
        m_highContrast = std::move(current);
        m_chooseHighContrast = std::move(choose);
    }
    // The options' ReplayGain choice, the same way.
    void setReplayGain(std::function<ReplayGainChoice()> current,
                       std::function<void(const ReplayGainChoice&)> choose)
    {
        m_replayGain = std::move(current);
        m_chooseReplayGain = std::move(choose);
    }

    void ShowPlaylistWindow() override;
    void RunEqualizerWindow() override;
    void RunStationsWindow() override;
    void RunOptions() override;
    void PlaylistSavePrompt() override;
    void PlaylistKeepUnasked() override;

private:
    Parts m_parts;
    std::function<bool()> m_highContrast;
    std::function<void(bool)> m_chooseHighContrast;
    std::function<ReplayGainChoice()> m_replayGain;
    std::function<void(const ReplayGainChoice&)> m_chooseReplayGain;
};

} // namespace velkari
