#pragma once
// The composition root: every object that exists once while the player window
// runs, made in dependency order and handed to those who use it. Each object
// implements the ports it owns; nothing here forwards a call. User-interface
// thread only.

#include "account/accountflow.h"
#include "account/accountlink.h"
#include "app/player_ticks.h"
#include "app/tick_scheduler.h"
#include "display/displaypanel.h"
#include "display/picturefetch.h"
#include "local/backgroundtags.h"
#include "local/id3tag.h"
#include "local/playlist.h"
#include "local/playlisteditor.h"
#include "platform/datagramsocket.h"
#include "platform/hostresolver.h"
#include "platform/loopwake.h"
#include "platform/mixerdevice.h"
#include "platform/mprisservice.h"
#include "platform/readwake.h"
#include "platform/sealedsocket.h"
#include "playback/decoder.h"
#include "playback/levelmeter.h"
#include "playback/playbackcontrol.h"
#include "protocol/serversocket.h"
#include "protocol/stationrequests.h"
#include "protocol/stationslink.h"
#include "stations/listenercommands.h"
#include "stations/stations.h"
#include "ui/account/qtaccountdialogs.h"
#include "ui/banner_drawer.h"
#include "ui/command_dialogs.h"
#include "ui/level_meter.h"
#include "ui/local/playlisttool.h"
#include "ui/mediasession.h"
#include "ui/mixer_sliders.h"
#include "ui/player_window.h"
#include "ui/stations/qtlistenerdialogs.h"
#include "ui/stations/stations_window.h"
#include "ui/tool_windows.h"
#include "web/browser.h"

#include <memory>

namespace velkari {

class DesktopContrastWatch;

class CPlayerApp;

class PlayerWorld final
{
public:
    PlayerWorld(CPlayerApp& app, const QImage& skin);
    ~PlayerWorld();
    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    // Runs the player window modally; returns when it has closed.
    void run();
    // After the window has gone: the usage report and goodbye when listening.
    void CloseAtExit();

    playerdialog& window() { return m_window; }
    CServerSocket& connection() { return m_connection; }

private:
    PlayerWindowPorts windowPorts();
    PlayerTickSteps tickSteps();
    void startLevelMeter();
    void createMediaSession();
    // The window's title and the display's reading follow what plays.
    void showNowPlaying();
    // The display's texts and the focus mark at the most contrast the skin allows.
    void applyHighContrast(bool on);
    void openArguments(const std::vector<std::string>& arguments);

    CPlayerApp& m_app;
    SettingsRecord& m_settings;
    QColor m_dialogColour;
    PosixProcessRunner m_processes;
    BrowserLauncher m_browser;

    // The engine's output thread feeds the meter and rings for the tick: both are
    // made before the decoder and outlive it.
    LoopWake m_meterWake;
    LevelMeter m_levelMeter;
    PulseMixerDevice m_mixerDevice;
    UdpSocket m_socket;
    SealedSocket m_sealed{m_socket};
    ReadWake m_datagramWake;
    ThreadedHostResolver m_resolver;
    std::unique_ptr<CPlayerEvents> m_decoder;
    PictureFetcher m_fetcher;
    StationsWindowHost m_stationsWindow;

    // The connection comes first: it owns the state the others read. It and the
    // window are handed what is made after them once everything exists.
    CServerSocket m_connection;
    DisplayPanel m_display;
    Id3TagReader m_tags;
    Playlist m_playlist;
    PlaybackControl m_playback;
    // The ReplayGain of the file opened ahead, read before its turn.
    BackgroundTagReader m_gainsAhead;
    // The window starts and stops it; its steps are set once the window exists.
    TickScheduler m_ticks;
    QtAccountDialogs m_accountDialogs;
    AccountFlow m_accountFlow;
    AccountLink m_accountLink;
    playerdialog m_window;
    PlayerDrawerWindow m_drawerWindow;
    ConnectionBannerRequests m_bannerRequests;
    CBannerDrawer m_drawer;
    QtCommandDialogs m_commandDialogs;
    ControlPlaylistPlayer m_playlistPlayer;
    PlaylistTool m_playlistTool;
    ConnectionStationRequests m_stationRequests;
    Stations m_stations;
    StationsLink m_stationsLink;
    ConnectionListenerRequests m_listenerRequests;
    QtListenerDialogs m_listenerDialogs;
    ListenerCommands m_listener;
    PlayerToolWindows m_toolWindows;

    // Made by the window's start-up steps.
    std::unique_ptr<MixerSliders> m_mixerSliders;
    std::unique_ptr<CLevelMeterView> m_meterView;

    // The desktop's media controls; last, so they go first.
    std::unique_ptr<MediaSession> m_media;
    std::unique_ptr<MprisService> m_mpris;
    bool m_highContrast = false;
    std::unique_ptr<DesktopContrastWatch> m_desktopContrast;
};

} // namespace velkari
