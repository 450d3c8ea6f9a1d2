#pragma once
// The composition root: every object that exists once while the player window
// runs, and the small forwarding between them. Each subsystem talks to the others
// only through its own port interfaces; this class implements those ports on the
// real objects. Everything here runs on the user-interface thread.

#include "account/accountflow.h"
#include "account/preferences_dialog.h"
#include "account/registration_dialog.h"
#include "app/accountlink.h"
#include "app/mediasession.h"
#include "display/displaypanel.h"
#include "display/imagetarget.h"
#include "display/picturefetch.h"
#include "local/id3tag.h"
#include "local/playlist.h"
#include "local/playlist_window.h"
#include "platform/datagramsocket.h"
#include "platform/mixerdevice.h"
#include "platform/mprisservice.h"
#include "playback/decoder.h"
#include "playback/equalizer_window.h"
#include "playback/levelmeter.h"
#include "playback/playbackcontrol.h"
#include "protocol/ports.h"
#include "protocol/serversocket.h"
#include "protocol/stationrequests.h"
#include "protocol/stationslink.h"
#include "stations/listener_dialog.h"
#include "stations/listenercommands.h"
#include "stations/stations.h"
#include "stations/stations_window.h"
#include "ui/banner_drawer.h"
#include "ui/command_dialogs.h"
#include "ui/level_meter.h"
#include "ui/mixer_sliders.h"
#include "ui/player_window.h"
#include "web/browser.h"

#include <atomic>
#include <memory>

namespace velkari {

class CPlayerApp;

class PlayerWorld final : public PlayerWindowPort,
                          public DisplayPanelPort,
                          public PlaybackPort,
                          public PanelSource,
                          public DisplayPort,
                          public ServicePort,
                          public StationDisplay,
                          public ListenerControls,
                          public BannerDrawer,
                          public ConnectionControl,
                          public PlaybackCommands,
                          public ServiceCommands,
                          public StationCommands,
                          public ToolWindows,
                          public CommandDialogs,
                          public StationOpsPort,
                          public AccountPort,
                          public BannerService
{
public:
    PlayerWorld(CPlayerApp& app, const QImage& skin);
    ~PlayerWorld() override;

    // Runs the player window modally; returns when it has closed.
    void Run();
    // After the window has gone: the usage report and goodbye when listening.
    void CloseAtExit();

    playerdialog& window() { return *m_window; }
    CServerSocket& connection() { return *m_connection; }

    // PlayerWindowPort
    void EnterConnectedState() override;
    void EnterLocalState() override;
    void UpdateTrackTooltip() override;
    void MarkRateMenu() override;
    void EndPlayer() override;
    void CloseAnimated() override;
    void OpenDrawer() override;
    void CloseDrawer() override;
    void ShowBanner(int displaySeconds, const std::string& imageUrl, const std::string& linkUrl,
                    int bannerId) override;
    void HoldBanner(int bannerId, const std::string& imageUrl, const std::string& linkUrl) override;
    std::string PanePictureUrl() const override;
    void FetchPanePicture(const std::string& url) override;
    void MarkPanePictureReady() override;

    // DisplayPanelPort, DisplayPort, StationDisplay
    void SetHeadline(const std::string& text, bool keep) override;
    void ClearTicker() override;
    void SetArtist(const std::string& text) override;
    void SetSong(const std::string& text) override;
    void SetAlbum(const std::string& text) override;
    void AddPanelMessage(const std::string& text, int repeat, int category) override;
    void RemovePanelMessages(int mask) override;
    void RefreshDisplayPanel() override;
    void RedrawStationName() override;
    void DrawStationName() override;
    void ShowDefaultCover() override;
    void FetchCover(const std::string& url) override;
    void DrawTimeReadout() override;

    // PlaybackPort
    bool OpenInput(const std::string& name) override;
    void Play() override;
    void Stop() override;
    void CloseInput() override;
    void DisconnectReset(const std::string& text) override;
    bool PlayServiceStream(const std::string& url) override;
    void ResetTrackReadouts() override;
    void ClearLocalTags() override;

    // PanelSource
    PlayerMode playerMode() const override;
    std::optional<TimeReadout> timeReadout() const override;
    int bitRate() const override;
    bool stereo() const override;
    std::string currentStationName() const override;

    // ServicePort, ServiceCommands, ConnectionControl
    void Connect() override;
    void Disconnect() override;
    void StartNextEvent() override;

    // ListenerControls
    void CheckRatingMenu(int rating) override;
    void ResetRateButton() override;
    void ResetArtistButton() override;
    void ShowLocalTagInfo() override;

    // BannerDrawer
    void FinishBanner() override;
    void ReleaseBanner() override;

    // BannerService
    void RequestBanner() override;
    void ReportBannerClicked(int bannerId) override;

    // PlaybackCommands
    void PlayLocalFile(const std::string& path) override;
    void PlayUserUrl(const std::string& url) override;
    void Pause() override;
    void NextEntry(bool play) override;
    void PreviousEntry() override;

    // StationCommands
    void RunStationsWindow() override;
    void RefreshPresetButtons() override;
    void SyncPresetButtons() override;
    void OnPresetClicked(int preset) override;
    void BuyCd() override;
    void ShowArtistInfo() override;
    void RateCurrentTrack(int rating) override;
    void ReviewArtist() override;
    void ReadReviews() override;
    void AddCurrentTrackToMyStation(const TrackInfo* shown) override;
    void EditMyStation() override;
    void BroadcastMyStation() override;

    // ToolWindows
    void ShowPlaylistWindow() override;
    void RunEqualizerWindow() override;
    void RunOptions() override;
    void PlaylistSavePrompt() override;

    // StationOpsPort (on the stations, once they exist)
    void ApplyStationList(const std::vector<StationListEntry>& entries) override;
    void ApplyStationInfo(const StationInfo& info) override;
    void RemoveStation(const std::string& code, int32_t userStationId) override;
    void EnqueueEvent(int kind, int32_t eventId) override;
    void TickListeningMinute() override;
    void TouchHistory(int trackId) override;
    std::vector<StationUsage> TopStationUsage() const override;

    // AccountPort (on the account flow)
    bool AccountCheck() override;
    std::optional<std::string> PasswordPrompt() override;
    bool NewPlayerAvailable(const std::string& text) override;
    void OpenInBrowser(const std::string& url, std::function<void()> onOpened) override;

    // CommandDialogs
    std::optional<std::string> ChooseMpegFile() override;
    std::optional<std::string> EnterUrl(const std::string& lastUrl) override;
    void RunAbout() override;

private:
    PlayerWindowPorts windowPorts();
    void scheduleTick();
    void createMediaSession();
    void openArguments(const std::vector<std::string>& arguments);
    void copyPanePictureWhenFetched();

    // The window's and the listener commands' browser port; the account port's
    // OpenInBrowser has a result.
    class WindowBrowser final : public Browser, public WebPages
    {
    public:
        explicit WindowBrowser(BrowserLauncher& launcher) : m_launcher(launcher) {}
        void OpenInBrowser(const std::string& url) override { m_launcher.OpenInBrowser(url); }

    private:
        BrowserLauncher& m_launcher;
    };

    CPlayerApp& m_app;
    SettingsRecord& m_settings;
    QColor m_dialogColour;
    PosixProcessRunner m_processes;
    BrowserLauncher m_browser;
    WindowBrowser m_windowBrowser;

    // The engine's output thread feeds the meter, and the drawer's picture is a
    // fetch target: both are declared before the decoder and the fetcher so that
    // they outlive them.
    LevelMeter m_levelMeter;
    std::unique_ptr<CBannerDrawer> m_drawer;
    PulseMixerDevice m_mixerDevice;

    UdpSocket m_socket;
    std::unique_ptr<CPlayerEvents> m_decoder;
    PictureFetcher m_fetcher;
    DisplayPanel m_display;
    Id3TagReader m_tags;
    Playlist m_playlist;
    StationsWindowHost m_stationsWindow;

    // Made in this order: the connection first (it owns the shared connection
    // state), then what reads that state, then the window, then the stations,
    // which drive the window's presets and liner pane. The connection reaches the
    // later ones through this object's forwarding operations.
    std::unique_ptr<CServerSocket> m_connection;
    std::unique_ptr<PlaybackControl> m_playback;
    std::unique_ptr<QtAccountDialogs> m_accountDialogs;
    std::unique_ptr<AccountFlow> m_accountFlow;
    std::unique_ptr<AccountLink> m_accountLink;
    std::unique_ptr<playerdialog> m_window;
    std::unique_ptr<PlayerDrawerWindow> m_drawerWindow;
    std::unique_ptr<MixerSliders> m_mixerSliders;
    std::unique_ptr<CLevelMeterView> m_meterView;
    std::unique_ptr<LevelMeterThread> m_meterThread;
    std::unique_ptr<QtCommandDialogs> m_commandDialogs;
    std::unique_ptr<ControlPlaylistPlayer> m_playlistPlayer;
    std::unique_ptr<PlaylistTool> m_playlistTool;
    std::unique_ptr<ConnectionStationRequests> m_requests;
    std::unique_ptr<Stations> m_stations;
    std::unique_ptr<StationsLink> m_stationsLink;
    std::unique_ptr<ConnectionListenerRequests> m_listenerRequests;
    std::unique_ptr<QtListenerDialogs> m_listenerDialogs;
    std::unique_ptr<ListenerCommands> m_listener;

    // The desktop's media controls; last, so they go first.
    std::unique_ptr<MediaSession> m_media;
    std::unique_ptr<MprisService> m_mpris;

    ImageTarget m_panePicture;
    std::atomic<int32_t> m_panePictureFetched{0};
    std::string m_panePictureUrl;
};

} // namespace velkari
