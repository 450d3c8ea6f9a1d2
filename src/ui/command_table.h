#pragma once
// What each of the window's commands does: the ids of the face's controls and of
// its menus, each mapped to one handler. The window hands every command its
// controls and menus send to run(); an id nobody handles is refused, so a new
// control or item without a handler shows in a test, not as a silent click.

#include "ports/uiports.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace velkari {

struct SettingsRecord;
struct TrackInfo;

// What the window's commands reach that is made after the window: the stations
// and the listener's commands need its presets, pane and menus, and the tool
// windows and dialogs open over it. Attached before the window runs.
struct WindowCommands
{
    StationCommands& stations;
    ListenerActions& listener;
    ToolWindows& windows;
    CommandDialogs& dialogs;
};

class CommandTable final
{
public:
    using Handler = std::function<void()>;

    // One handler an id; a second for the same id replaces the first.
    void add(int id, Handler handler);
    // Runs the handler of `id`; false when there is none.
    bool run(int id) const;
    bool handles(int id) const { return m_handlers.contains(id); }

private:
    std::map<int, Handler> m_handlers;
};

// What the commands do to the window itself.
struct WindowActions
{
    // A latching-free button goes back to its idle look after its command.
    std::function<void(int id)> resetButton;
    std::function<void()> minimise;
    std::function<void()> toggleStayOnTop;
    std::function<void()> clickLid;
    std::function<void()> openLid;
    // Ends the window's loop.
    std::function<void()> endPlayer;
    // The track the MyStation item named when its menu dropped, taken once.
    std::function<std::optional<TrackInfo>()> takeMenuTrack;
    std::function<bool()> listening;
};

struct CommandTargets
{
    PlaybackCommands& playback;
    ServiceCommands& service;
    Browser& browser;
    SettingsRecord& settings;
    WindowCommands commands;
    WindowActions window;
    std::string helpPageUrl;
};

// The player window's commands. The rate, menu and MyStation buttons drop their
// menus on the press, and the links and the pane send nothing else: their ids
// are handled and do nothing, like the time readout's click while connected.
CommandTable PlayerCommandTable(CommandTargets targets);

} // namespace velkari
