/*
 * Carries the Options sheet's choices out of and back into the settings record. On accept, side
 * effects go through the ports, and the window, contrast and ReplayGain callbacks run only when
 * their value changed.
 */
#include "account/preferences.h"
#include "platform/translation.h"

#include "platform/prompts.h"
#include "protocol/requests.h"
#include "settings/settingsstore.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"

namespace velkari {

PreferenceChoices PreferencesFromSettings(const SettingsRecord& settings)
{
    // highContrast and replayGain keep their defaults here; their current values travel in
    // PreferencePorts.
    PreferenceChoices c;
    c.autoconnect = settings.autoconnect != 0;
    c.alwaysOnTop = settings.alwaysOnTop != 0;
    c.autoSavePlaylist = settings.autoSavePlaylist != 0;
    c.connectionSpeed = fieldText(settings.connectionSpeed);
    for (int mode = 0; mode < 3; ++mode)
        c.ratingButtons[static_cast<std::size_t>(mode)] = settings.ratingMode == mode;
    return c;
}

void ApplyPreferences(const PreferenceChoices& c, SettingsRecord& settings, PreferencePorts& ports)
{
    // A later button wins; with none selected the mode stays.
    for (int mode = 0; mode < 3; ++mode)
        if (c.ratingButtons[static_cast<std::size_t>(mode)])
            settings.ratingMode = mode;

    settings.autoconnect = c.autoconnect ? 1 : 0;

    const int32_t onTop = c.alwaysOnTop ? 1 : 0;
    // Compared before the record is overwritten, and the record is written before the callback,
    // which works from the settings.
    const bool onTopChanged = settings.alwaysOnTop != onTop;
    settings.alwaysOnTop = onTop;
    if (onTopChanged && ports.applyStayOnTop)
        ports.applyStayOnTop();
    if (ports.setHighContrast && c.highContrast != ports.highContrast)
        ports.setHighContrast(c.highContrast);
    if (ports.setReplayGain && c.replayGain != ports.replayGain)
        ports.setReplayGain(c.replayGain);
    settings.autoSavePlaylist = c.autoSavePlaylist ? 1 : 0;

    // No choice in the list keeps the speed the user had.
    if (!c.connectionSpeed.empty())
        setField(settings.connectionSpeed, c.connectionSpeed);
    // Kept because UpdateModemFlag may change the flag. A new speed that leaves the flag as it was
    // brings no notice.
    const int32_t modemBefore = settings.modemConnection;
    UpdateModemFlag(settings);
    if (settings.modemConnection != modemBefore)
        ports.prompts.messageBox(Message(kSpeedChangedText));

    // Sent on every accept while connected, even when the flag is unchanged.
    if (ports.connection.connected() && ports.sender != nullptr)
        CSpeedClassMsg(settings.modemConnection).Send(*ports.sender);
}

} // namespace velkari
