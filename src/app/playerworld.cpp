#include "app/playerworld.h"

#include "app/application.h"
#include "app/openarguments.h"
#include "protocol/requests.h"
#include "settings/settingsrecord.h"
#include "ui/skin_layout.h"
#include "web/serviceurls.h"

#include <filesystem>

namespace velkari {

namespace {

std::string currentDirectory()
{
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

QColor dialogColourOf(const QImage& skin)
{
    const auto p = skin::kDialogColourPixel;
    return skin.valid(p.x, p.y) ? skin.pixelColor(p.x, p.y) : QColor(64, 72, 92);
}

EngineOptions engineOptions(const Options& options)
{
    EngineOptions engine;
    engine.audioOutput = options.audioOutput.value_or(std::string());
    return engine;
}

} // namespace

PlayerWorld::PlayerWorld(CPlayerApp& app, const QImage& skin)
    : m_app(app),
      m_settings(app.state().settings),
      m_dialogColour(dialogColourOf(skin)),
      m_browser(m_processes),
      m_windowBrowser(m_browser),
      m_decoder(std::make_unique<CPlayerEvents>(app.prompts(), engineOptions(app.options()))),
      m_fetcher(app.prompts(), app.options().dataDir),
      m_display(app.clock(), *this, m_fetcher),
      m_tags(*this),
      m_playlist(m_settings, app.state().playlistFile, app.prompts()),
      m_stationsWindow(skin, m_dialogColour),
      m_panePicture(skin::faceControlRect(skin::LinerPane).toQRect().size())
{
    Prompts& prompts = app.prompts();
    const Clock& clock = app.clock();
    StoredState& stored = app.state();

    m_connection = std::make_unique<CServerSocket>(m_socket, clock, m_settings, prompts,
                                                   ProtocolPorts{*this, *this, *this, *this, *this});
    m_connection->setServerAddress(app.serverAddress());
    m_connection->setLocalPort(static_cast<uint16_t>(app.localPort()));
    ConnectionState& state = m_connection->state();

    m_playback = std::make_unique<PlaybackControl>(
        state, m_settings,
        PlaybackPorts{m_decoder->ControlHandle(), *this, *this, m_tags, m_playlist, prompts});
    m_decoder->addListener(m_playback.get());

    m_accountDialogs = std::make_unique<QtAccountDialogs>(m_dialogColour, prompts);
    m_accountFlow = std::make_unique<AccountFlow>(m_settings, state, *m_accountDialogs);
    m_accountLink = std::make_unique<AccountLink>(*m_accountFlow, *m_accountDialogs, m_browser,
                                                  clock, m_dialogColour);

    m_window = std::make_unique<playerdialog>(skin, windowPorts());
    m_window->SetFaceScale(app.faceScale());
    m_drawerWindow = std::make_unique<PlayerDrawerWindow>(*m_window);
    m_drawer = std::make_unique<CBannerDrawer>(
        *m_drawerWindow, *this,
        [this](ImageFetchRequest request) { m_fetcher.FetchImage(std::move(request)); }, clock,
        prompts);
    m_commandDialogs = std::make_unique<QtCommandDialogs>(m_window.get(), m_dialogColour,
                                                          fieldText(m_settings.webBaseUrl));
    m_playlistPlayer = std::make_unique<ControlPlaylistPlayer>(*m_playback,
                                                               [this] { m_window->lid().Open(); });
    m_playlistTool = std::make_unique<PlaylistTool>(m_playlist, m_settings, *m_playlistPlayer,
                                                    m_dialogColour, m_window.get());
    app.qtPrompts().setParent(m_window.get(), m_dialogColour);
    m_accountDialogs->setParent(m_window.get());
    m_accountLink->setParent(m_window.get());

    m_requests = std::make_unique<ConnectionStationRequests>(*m_connection);
    m_stations = std::make_unique<Stations>(
        m_settings, stored.catalogue, state, stored.history, clock, prompts,
        StationPorts{*m_requests, *this, *m_window, m_stationsWindow, *this,
                     m_window->linerPane(), *this});
    m_stationsLink = std::make_unique<StationsLink>(*m_stations, stored.history, m_settings);

    m_listenerRequests = std::make_unique<ConnectionListenerRequests>(*m_connection);
    m_listenerDialogs = std::make_unique<QtListenerDialogs>(m_dialogColour, stored.catalogue, prompts);
    m_listenerDialogs->setParent(m_window.get());
    m_listener = std::make_unique<ListenerCommands>(
        *m_stations, stored.myStation, stored.history,
        ListenerPorts{*m_listenerRequests, *this, *m_listenerDialogs, m_windowBrowser});
    createMediaSession();
}

void PlayerWorld::createMediaSession()
{
    CSkinSlider& volume = m_window->volumeSlider();
    MediaSessionPorts ports{
        m_connection->state(),
        m_tags.tag(),
        m_playlist,
        m_display.cover().coverBuffer(),
        [this](int id) { m_window->OnCommand(id); },
        [this] {
            m_window->showNormal();
            m_window->raise();
            m_window->activateWindow();
        },
        [&volume]() -> std::optional<double> {
            const int span = volume.rangeMaximum() - volume.rangeMinimum();
            if (!volume.isEnabled() || span <= 0)
                return std::nullopt;
            // The face's sliders run reversed: the loudest end has the smallest value.
            return double(volume.rangeMaximum() - volume.Value()) / span;
        },
        [this, &volume](double v) {
            const int span = volume.rangeMaximum() - volume.rangeMinimum();
            if (!volume.isEnabled() || span <= 0 || !m_mixerSliders)
                return;
            volume.SetValue(volume.rangeMaximum() - static_cast<int>(v * span + 0.5));
            m_mixerSliders->volume().SetFaderValue();
        },
        [this](const std::vector<std::string>& arguments) { openArguments(arguments); },
        [this] { return m_playback->streamTitle(); },
        [this] { return m_playback->streamName(); },
        m_app.options().dataDir};
    m_media = std::make_unique<MediaSession>(std::move(ports));
    m_decoder->addListener(m_media.get());
    m_playback->addStreamTextListener(m_media.get());
    // The names the installed desktop entry carries.
    MprisIdentity identity{"Velkari Player",
                           "org.velkari.Player",
                           {"file", "http", "https", "tcp"},
                           {"audio/mpeg", "audio/x-mpeg", "audio/mp3", "audio/x-mp3",
                            "audio/mpeg3", "audio/x-mpeg-3", "audio/mp2", "audio/x-mp2",
                            "audio/x-mpegurl", "audio/mpegurl"}};
    m_mpris = std::make_unique<MprisService>(*m_media, std::move(identity));
    m_media->setChanged([this] { m_mpris->Refresh(); });
}

void PlayerWorld::openArguments(const std::vector<std::string>& arguments)
{
    PlayOpenArguments(arguments, {},
                      OpenPorts{*this, m_playlist, m_playlistTool->editor(), *m_playlistPlayer,
                                m_app.prompts()});
}

PlayerWorld::~PlayerWorld()
{
    // Downloads draw into the cover, pane and banner targets of the objects below.
    m_fetcher.stop();
    m_app.qtPrompts().setParent(nullptr);
    m_playback->removeStreamTextListener(m_media.get());
    m_decoder->removeListener(m_media.get());
    m_decoder->removeListener(m_playback.get());
}

PlayerWindowPorts PlayerWorld::windowPorts()
{
    const std::string base = fieldText(m_settings.webBaseUrl);
    StartupSteps startup;
    startup.bindMixerSliders = [this](CSkinSlider& volume, CSkinSlider& pan) {
        m_mixerSliders = std::make_unique<MixerSliders>(volume, pan, m_mixerDevice);
    };
    startup.prepareDrawer = [this] { m_drawer->Prepare(); };
    startup.initialiseLevelMeter = [this] {
        levelfilter::Register(m_decoder->ControlHandle(), m_levelMeter);
        m_meterThread = std::make_unique<LevelMeterThread>(m_levelMeter);
        m_levelMeter.Seed();
        m_meterView = std::make_unique<CLevelMeterView>(m_window->face(), m_levelMeter);
    };
    startup.initialiseDisplayPanel = [this] { m_display.InitDisplayPanel(m_window->face()); };
    startup.runAccountStep = [this] { return AccountCheck(); };
    startup.restorePlaylist = [this] { m_playlistTool->Restore(); };
    // What the command line names plays once the window runs, after the start-up
    // steps (which may have connected to the service).
    startup.ready = [this] {
        if (m_app.options().open.empty())
            return;
        QMetaObject::invokeMethod(
            m_window.get(),
            [this] {
                openArguments(AbsoluteOpenArguments(m_app.options().open, currentDirectory()));
            },
            Qt::QueuedConnection);
    };
    TimerSteps timer;
    timer.displayTick = [this] { m_display.DisplayTick(); };
    timer.scheduleTick = [this] { scheduleTick(); };
    timer.connectionPoll = [this] { m_connection->Poll(); };
    timer.drawerTick = [this] { m_drawer->DrawerTick(); };
    timer.levelMeterTick = [this] {
        m_levelMeter.setBitRate(bitRate());
        if (m_meterView)
            m_meterView->DrawLevelMeter();
    };
    timer.mediaTick = [this] {
        m_media->Tick();
        m_mpris->Refresh();
    };
    return PlayerWindowPorts{*this,
                             *this,
                             *this,
                             *this,
                             m_windowBrowser,
                             *this,
                             m_app.prompts(),
                             m_app.clock(),
                             m_settings,
                             m_connection->state(),
                             std::move(startup),
                             std::move(timer),
                             [this] {
                                 if (m_drawer)
                                     m_drawer->BannerClicked();
                             },
                             base,
                             HelpPageUrl(base)};
}

void PlayerWorld::Run()
{
    m_mpris->Start();
    m_window->RunModal();
}

void PlayerWorld::CloseAtExit()
{
    m_connection->CloseAtExit();
}

void PlayerWorld::scheduleTick()
{
    copyPanePictureWhenFetched();
    m_stations->TickRunningEvent();
}

// The fetch draws into our target on its worker thread; the pane gets a copy on
// the user-interface thread, so drawing and copying never overlap.
void PlayerWorld::copyPanePictureWhenFetched()
{
    if (m_panePictureFetched.exchange(0) == 0)
        return;
    CLinerPane& pane = m_window->linerPane();
    {
        std::lock_guard lock(pane.pictureMutex());
        pane.picture() = m_panePicture.snapshot();
    }
    pane.pictureReady() = 1;
}

// ---- PlayerWindowPort ---------------------------------------------------------------

void PlayerWorld::EnterConnectedState()
{
    m_window->EnterConnectedState();
}

void PlayerWorld::EnterLocalState()
{
    m_window->EnterLocalPlayerState();
}

void PlayerWorld::UpdateTrackTooltip()
{
    m_window->UpdateTrackTooltip();
}

void PlayerWorld::MarkRateMenu()
{
    const ConnectionState& state = m_connection->state();
    CheckRatingMenu(state.currentTrack ? state.currentTrack->userRating : -1);
}

void PlayerWorld::EndPlayer()
{
    m_window->done(0);
}

void PlayerWorld::CloseAnimated()
{
    m_window->lid().CloseAnimated();
}

void PlayerWorld::OpenDrawer()
{
    m_drawer->OpenDrawer();
}

void PlayerWorld::CloseDrawer()
{
    m_drawer->CloseDrawer();
}

void PlayerWorld::ShowBanner(int displaySeconds, const std::string& imageUrl,
                             const std::string& linkUrl, int bannerId)
{
    m_drawer->ShowBanner(displaySeconds, imageUrl, linkUrl, bannerId);
}

void PlayerWorld::HoldBanner(int bannerId, const std::string& imageUrl, const std::string& linkUrl)
{
    m_drawer->HoldBanner(bannerId, imageUrl, linkUrl);
}

std::string PlayerWorld::PanePictureUrl() const
{
    return m_panePictureUrl;
}

void PlayerWorld::FetchPanePicture(const std::string& url)
{
    m_panePictureUrl = url;
    m_window->linerPane().lastPictureAddress() = url;
    m_fetcher.FetchImage({url, &m_panePicture, &m_panePictureFetched, nullptr, true});
}

void PlayerWorld::MarkPanePictureReady()
{
    m_window->linerPane().pictureReady() = 1;
}

// ---- Display ------------------------------------------------------------------------

void PlayerWorld::SetHeadline(const std::string& text, bool keep)
{
    m_display.SetHeadline(text, keep);
}

void PlayerWorld::ClearTicker()
{
    m_display.ClearTicker();
}

void PlayerWorld::SetArtist(const std::string& text)
{
    m_display.SetArtist(text);
}

void PlayerWorld::SetSong(const std::string& text)
{
    m_display.SetSong(text);
}

void PlayerWorld::SetAlbum(const std::string& text)
{
    m_display.SetAlbum(text);
}

void PlayerWorld::AddPanelMessage(const std::string& text, int repeat, int category)
{
    m_display.AddPanelMessage(text, repeat, static_cast<uint32_t>(category));
}

void PlayerWorld::RemovePanelMessages(int mask)
{
    m_display.RemovePanelMessages(static_cast<uint32_t>(mask));
}

void PlayerWorld::RefreshDisplayPanel()
{
    m_display.RefreshDisplayPanel();
}

void PlayerWorld::RedrawStationName()
{
    m_display.DrawStationName();
}

void PlayerWorld::DrawStationName()
{
    m_display.DrawStationName();
}

void PlayerWorld::ShowDefaultCover()
{
    if (m_media)
        m_media->CoverReset();
    m_display.ResetCover();
    m_display.DrawCoverArea();
}

void PlayerWorld::FetchCover(const std::string& url)
{
    if (m_media)
        m_media->CoverRequested();
    m_display.FetchCover(url);
}

void PlayerWorld::DrawTimeReadout()
{
    m_display.DrawTimeReadout();
}

// ---- Playback -----------------------------------------------------------------------

bool PlayerWorld::OpenInput(const std::string& name)
{
    // Only the connection calls this, with addresses from the server.
    if (!IsServiceStreamAddress(name)) {
        AddPanelMessage(kNotAStreamText, 1, kPanelCategoryNotice);
        return false;
    }
    SendControl(m_decoder->ControlHandle(), ControlMessage::OpenInput(name));
    return true;
}

void PlayerWorld::Play()
{
    m_playback->Play();
}

void PlayerWorld::Stop()
{
    m_playback->Stop();
}

void PlayerWorld::CloseInput()
{
    SendControl(m_decoder->ControlHandle(), ControlMessage::CloseInput());
}

void PlayerWorld::DisconnectReset(const std::string& text)
{
    SendControl(m_decoder->ControlHandle(), ControlMessage::DisconnectReset(text));
}

bool PlayerWorld::PlayServiceStream(const std::string& url)
{
    return m_playback->PlayServiceStream(url);
}

void PlayerWorld::ResetTrackReadouts()
{
    m_playback->ResetTrackReadouts();
}

void PlayerWorld::ClearLocalTags()
{
    m_tags.ClearLocalTags();
}

PlayerMode PlayerWorld::playerMode() const
{
    return m_connection->state().playerMode;
}

std::optional<TimeReadout> PlayerWorld::timeReadout() const
{
    return m_playback->timeReadout();
}

int PlayerWorld::bitRate() const
{
    return m_playback->bitRate();
}

bool PlayerWorld::stereo() const
{
    return m_playback->stereo();
}

std::string PlayerWorld::currentStationName() const
{
    if (playerMode() == PlayerMode::UserStream)
        return m_playback->streamName();
    return fieldText(m_settings.currentStation.name);
}

// ---- Connection ---------------------------------------------------------------------

void PlayerWorld::Connect()
{
    m_connection->Connect();
}

void PlayerWorld::Disconnect()
{
    m_connection->Disconnect();
}

void PlayerWorld::StartNextEvent()
{
    m_stations->StartNextEvent();
}

// ---- Stations -----------------------------------------------------------------------

void PlayerWorld::FinishBanner()
{
    m_drawer->FinishBanner();
}

void PlayerWorld::ReleaseBanner()
{
    m_drawer->ReleaseBanner();
}

void PlayerWorld::RequestBanner()
{
    CBannerRequestMsg().Send(*m_connection);
}

void PlayerWorld::ReportBannerClicked(int bannerId)
{
    CBannerClickedMsg(bannerId).Send(*m_connection);
}

void PlayerWorld::ApplyStationList(const std::vector<StationListEntry>& entries)
{
    m_stationsLink->ApplyStationList(entries);
}

void PlayerWorld::ApplyStationInfo(const StationInfo& info)
{
    m_stationsLink->ApplyStationInfo(info);
}

void PlayerWorld::RemoveStation(const std::string& code, int32_t userStationId)
{
    m_stationsLink->RemoveStation(code, userStationId);
}

void PlayerWorld::EnqueueEvent(int kind, int32_t eventId)
{
    m_stationsLink->EnqueueEvent(kind, eventId);
}

void PlayerWorld::TickListeningMinute()
{
    m_stationsLink->TickListeningMinute();
}

void PlayerWorld::TouchHistory(int trackId)
{
    m_stationsLink->TouchHistory(trackId);
}

std::vector<StationUsage> PlayerWorld::TopStationUsage() const
{
    return m_stationsLink->TopStationUsage();
}

void PlayerWorld::RunStationsWindow()
{
    m_stationsWindow.RunStationsWindow(*m_stations, m_window.get());
}

void PlayerWorld::RefreshPresetButtons()
{
    m_stations->RefreshPresetButtons();
}

void PlayerWorld::SyncPresetButtons()
{
    m_stations->SyncPresetButtons();
}

void PlayerWorld::OnPresetClicked(int preset)
{
    m_stations->OnPresetClicked(preset);
}

void PlayerWorld::BuyCd()
{
    m_listener->BuyCd();
}

void PlayerWorld::ShowArtistInfo()
{
    m_listener->ShowArtistInfo();
}

void PlayerWorld::RateCurrentTrack(int rating)
{
    m_listener->RateCurrentTrack(rating);
}

void PlayerWorld::ReviewArtist()
{
    m_listener->ReviewArtist();
}

void PlayerWorld::ReadReviews()
{
    m_listener->ReadReviews();
}

void PlayerWorld::AddCurrentTrackToMyStation(const TrackInfo* shown)
{
    m_listener->AddCurrentTrackToMyStation(shown);
}

void PlayerWorld::EditMyStation()
{
    m_listener->EditMyStation();
}

void PlayerWorld::BroadcastMyStation()
{
    m_listener->BroadcastMyStation();
}

void PlayerWorld::CheckRatingMenu(int rating)
{
    velkari::CheckRatingMenu(m_window->rateMenu(), rating);
}

void PlayerWorld::ResetRateButton()
{
    if (CSkinButton* b = m_window->button(skin::RateButton))
        b->ResetState();
}

void PlayerWorld::ResetArtistButton()
{
    if (CSkinButton* b = m_window->button(skin::ArtistButton))
        b->ResetState();
}

void PlayerWorld::ShowLocalTagInfo()
{
    m_tags.ShowId3Info(m_app.prompts());
}

// ---- Account ------------------------------------------------------------------------

bool PlayerWorld::AccountCheck()
{
    return m_accountLink->AccountCheck();
}

std::optional<std::string> PlayerWorld::PasswordPrompt()
{
    return m_accountLink->PasswordPrompt();
}

bool PlayerWorld::NewPlayerAvailable(const std::string& text)
{
    return m_accountLink->NewPlayerAvailable(text);
}

void PlayerWorld::OpenInBrowser(const std::string& url, std::function<void()> onOpened)
{
    m_accountLink->OpenInBrowser(url, std::move(onOpened));
}

// ---- Local playback and tool windows ------------------------------------------------

void PlayerWorld::PlayLocalFile(const std::string& path)
{
    m_playback->PlayLocalFile(path);
}

void PlayerWorld::PlayUserUrl(const std::string& url)
{
    m_playback->PlayUserUrl(url);
}

void PlayerWorld::Pause()
{
    m_playback->Pause();
}

void PlayerWorld::NextEntry(bool play)
{
    m_playback->NextEntry(play);
}

void PlayerWorld::PreviousEntry()
{
    m_playback->PreviousEntry();
}

void PlayerWorld::ShowPlaylistWindow()
{
    m_playlistTool->ShowWindow();
}

void PlayerWorld::RunEqualizerWindow()
{
    velkari::RunEqualizerWindow(m_decoder->ControlHandle(), m_decoder.get(), m_dialogColour,
                                m_window.get());
}

void PlayerWorld::RunOptions()
{
    PreferencePorts ports{m_app.prompts(), m_connection->state(), m_connection.get(), [this] {
                              CSkinButton* b = m_window->button(skin::StayOnTopButton);
                              b->latched() = m_settings.alwaysOnTop != 0;
                              b->Redraw();
                              m_window->ApplyStayOnTop();
                          }};
    velkari::RunOptions(m_settings, ports, m_dialogColour, m_window.get());
}

void PlayerWorld::PlaylistSavePrompt()
{
    m_playlistTool->SavePrompt();
}

std::optional<std::string> PlayerWorld::ChooseMpegFile()
{
    return m_commandDialogs->ChooseMpegFile();
}

std::optional<std::string> PlayerWorld::EnterUrl(const std::string& lastUrl)
{
    return m_commandDialogs->EnterUrl(lastUrl);
}

void PlayerWorld::RunAbout()
{
    m_commandDialogs->RunAbout();
}

} // namespace velkari
