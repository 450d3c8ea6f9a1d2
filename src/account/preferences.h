#pragma once
// What the Options sheet edits and what accepting it changes. The sheet is handed
// the current choices and hands back the user's; ApplyPreferences writes them into
// the settings record, in the order below, and tells the player and the service.
//
// User-interface thread only.

#include "playback/replaygain.h"

#include <QtGlobal>
#include <array>
#include <functional>
#include <string>

namespace velkari {

class MessageSender;
class Prompts;
struct ConnectionState;
struct SettingsRecord;

inline constexpr const char* kSpeedChangedText = QT_TRANSLATE_NOOP(
    "Messages",
    "Your connection speed has changed. This will be reflected in the next song you hear.");

struct PreferenceChoices
{
    bool autoconnect = false;
    bool alwaysOnTop = false;
    bool autoSavePlaylist = false;
    // One of ConnectionSpeedChoices(); empty when none is chosen.
    std::string connectionSpeed;
    // The three "Song Ratings" radio buttons: your ratings, the producer's, the
    // listeners'.
    std::array<bool, 3> ratingButtons{};
    // The display's texts and the focus mark in the most contrasting colours.
    bool highContrast = false;
    // How loud local files play from their ReplayGain tags.
    ReplayGainChoice replayGain;
};

PreferenceChoices PreferencesFromSettings(const SettingsRecord& settings);

struct PreferencePorts
{
    Prompts& prompts;
    const ConnectionState& connection;
    // Where the speed class request goes while connected; null: nowhere.
    MessageSender* sender = nullptr;
    // Puts the player window in the topmost band or out of it from the settings.
    std::function<void()> applyStayOnTop;
    // The high-contrast choice as it stands, and where a new one goes (kept and
    // applied); without a setter the choice is not offered.
    bool highContrast = false;
    std::function<void(bool)> setHighContrast;
    // The same for the ReplayGain choice.
    ReplayGainChoice replayGain;
    std::function<void(const ReplayGainChoice&)> setReplayGain;
};

// Rating mode, autoconnect, stay on top (applied to the window at once when it
// changed), auto-save, then the connection speed with the modem flag (a notice
// when the flag changed) and, when connected, the speed class request.
void ApplyPreferences(const PreferenceChoices& choices, SettingsRecord& settings,
                      PreferencePorts& ports);

} // namespace velkari
