/*
 * Builds the map from command id to handler that the window dispatches through, and looks handlers
 * up in it. PlayerCommandTable() fills the table; after that run() finds a handler and calls it,
 * and the handler reaches the player through the targets it was given. The shared CommandTargets
 * keeps the window's callbacks and the help address alive, but the services, dialogs and settings
 * in it are references, so those objects must outlive the table.
 */
#include "ui/command_table.h"

#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "ui/player_menus.h"

#include <utility>

namespace velkari {

void CommandTable::add(int id, Handler handler)
{
    m_handlers[id] = std::move(handler);
}

bool CommandTable::run(int id) const
{
    auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return false;
    it->second();
    return true;
}

CommandTable PlayerCommandTable(CommandTargets targets)
{
    using namespace skin;
    // Shared by the handlers; they outlive this call.
    auto t = std::make_shared<CommandTargets>(std::move(targets));
    // These name the objects behind the references in *t. A handler that captures one by reference
    // reaches the object itself, so it stays valid after this function returns.
    PlaybackCommands& playback = t->playback;
    StationCommands& stations = t->commands.stations;
    ListenerActions& listener = t->commands.listener;
    ToolWindows& windows = t->commands.windows;
    CommandDialogs& dialogs = t->commands.dialogs;

    CommandTable table;
    // For use only while the table is being filled, since it holds the local table by reference;
    // each id gets its own copy of the handler.
    auto both = [&table](std::initializer_list<int> ids, const CommandTable::Handler& h) {
        for (int id : ids)
            table.add(id, h);
    };
    // A button that opens something goes back to its idle look first.
    auto resetThen = [t](int id, std::function<void()> then) {
        return [t, id, then = std::move(then)] {
            t->window.resetButton(id);
            then();
        };
    };

    // Relies on the rating ids being consecutive and ascending from CmdRate10 to CmdRate0. Each
    // handler keeps its own id and turns it into a rating when run.
    for (int id = CmdRate10; id <= CmdRate0; ++id)
        table.add(id, [&listener, id] { listener.RateCurrentTrack(rateOf(id)); });
    // Presets count from 1 for the station commands: the button at index 0 sends 1.
    for (std::size_t i = 0; i < kPresetButtonIds.size(); ++i)
        table.add(kPresetButtonIds[i],
                  [&stations, i] { stations.OnPresetClicked(static_cast<int>(i) + 1); });

    both({FileButton, CmdOpenFile}, [t, &playback, &dialogs] {
        t->window.resetButton(FileButton);
        // A cancelled chooser leaves playback and the lid as they were.
        if (std::optional<std::string> path = dialogs.ChooseMpegFile()) {
            playback.PlayLocalFile(*path);
            t->window.openLid();
        }
    });
    table.add(CmdOpenUrl, [t, &playback, &dialogs] {
        if (std::optional<std::string> url = dialogs.EnterUrl(fieldText(t->settings.lastUrl)))
            playback.PlayUserUrl(*url);
    });
    table.add(PlayButton, [&playback] { playback.Play(); });
    table.add(StopButton, [&playback] { playback.Stop(); });
    table.add(PauseButton, [&playback] { playback.Pause(); });
    // The service chooses the tracks: the playlist's steps are for playing alone.
    table.add(NextButton, [&playback, t] {
        if (!t->window.listening())
            playback.NextEntry(true);
    });
    table.add(PreviousButton, [&playback, t] {
        if (!t->window.listening())
            playback.PreviousEntry();
    });
    table.add(skin::TimeReadout, [t, &playback] {
        // Any nonzero setting counts as on and becomes 0; 0 becomes 1. The redraw comes after the
        // change so that it can show the new mode.
        t->settings.showRemainingTime = t->settings.showRemainingTime != 0 ? 0 : 1;
        playback.DrawTimeReadout();
    });
    both({CloseButton, CmdExit}, [&windows, t] {
        windows.PlaylistSavePrompt();
        t->window.endPlayer();
    });
    table.add(MinimiseButton, resetThen(MinimiseButton, [t] { t->window.minimise(); }));
    table.add(StayOnTopButton, [t] { t->window.toggleStayOnTop(); });
    table.add(PlaylistButton,
              resetThen(PlaylistButton, [&windows] { windows.ShowPlaylistWindow(); }));
    table.add(EqualizerButton,
              resetThen(EqualizerButton, [&windows] { windows.RunEqualizerWindow(); }));
    table.add(Lid, [t] { t->window.clickLid(); });
    auto runStations = [&windows, &stations] {
        // The presets are refreshed after the stations window's call returns, and synced after
        // that. The menu item and the button share these steps; only the button is reset first.
        windows.RunStationsWindow();
        stations.RefreshPresetButtons();
        stations.SyncPresetButtons();
    };
    table.add(CmdStations, runStations);
    table.add(StationsButton, resetThen(StationsButton, runStations));
    table.add(CoverArea, [&listener] { listener.BuyCd(); });
    table.add(ArtistButton, resetThen(ArtistButton, [&listener] { listener.ShowArtistInfo(); }));
    table.add(CmdReviewArtist, [&listener] { listener.ReviewArtist(); });
    table.add(CmdReadReviews, [&listener] { listener.ReadReviews(); });
    // The track may have changed while the menu was open: add the one it named.
    table.add(CmdAddToMyStation, [&listener, t] {
        // The pointer passed on refers to this local, so it is good only for the length of the
        // call; it is null when the menu named no track.
        const std::optional<TrackInfo> shown = t->window.takeMenuTrack();
        listener.AddCurrentTrackToMyStation(shown ? &*shown : nullptr);
    });
    table.add(CmdEditMyStation, [&listener] { listener.EditMyStation(); });
    table.add(CmdBroadcastMyStation, [&listener] { listener.BroadcastMyStation(); });
    table.add(CmdConnect, [t] { t->service.Connect(); });
    table.add(CmdDisconnect, [t] { t->service.Disconnect(); });
    table.add(HelpButton, resetThen(HelpButton, [t] {
                  if (!t->helpPageUrl.empty())
                      t->browser.OpenInBrowser(t->helpPageUrl);
              }));
    both({CmdAbout, CmdSystemAbout}, [&dialogs] { dialogs.RunAbout(); });
    table.add(CmdOptions, [&windows] { windows.RunOptions(); });
    both({RateButton, MenuButton, MyStationButton, LogoLink, HeadlineLink, TrackLine, BannerLink},
         [] {});
    return table;
}

} // namespace velkari
