/*
 * Builds the objects of a running player, connects them and takes them apart again. The
 * constructor makes the members, then sets the server address and key, fills the tick scheduler,
 * attaches the connection and the window to what was made after them, and creates the media
 * session last. The window later calls the start-up steps from windowPorts, which make the mixer
 * sliders and the level meter's view. While it runs, the scheduler drives the pairs from
 * tickSteps. Many closures hold this object, so none may be called once their targets are gone.
 */
#include "app/playerworld.h"

#include "app/application.h"
#include "local/openarguments.h"
#include "platform/desktopcontrast.h"
#include "state/settingsrecord.h"
#include "ui/high_contrast.h"
#include "web/serviceurls.h"

#include <filesystem>

namespace velkari {

namespace {

// The error_code form does not throw: when the directory cannot be read, the result is an empty
// string.
std::string currentDirectory()
{
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

EngineOptions engineOptions(const Options& options)
{
    EngineOptions engine;
    engine.audioOutput = options.audioOutput.value_or(std::string());
    return engine;
}

} // namespace

// Members are made in the order the header declares them, whatever the order written here, so
// moving a declaration changes what already exists when a constructor runs. Several closures reach
// members made later: m_playback asks m_gainsAhead to read a file, and m_gainsAhead answers
// through m_playback. They may be stored during construction but not called.
PlayerWorld::PlayerWorld(CPlayerApp& app, const QImage& skin)
    : m_app(app), m_settings(app.state().settings), m_dialogColour(SkinFace::dialogColourOf(skin)),
      m_browser(m_processes),
      m_decoder(std::make_unique<CPlayerEvents>(app.prompts(), engineOptions(app.options()))),
      m_fetcher(app.prompts(), app.options().dataDir), m_stationsWindow(skin, m_dialogColour),
      m_connection(m_sealed, app.clock(), m_settings, app.prompts()),
      m_display(app.clock(), m_fetcher), m_tags(m_display, app.prompts()),
      m_playlist(m_settings, app.state().playlistFile, app.prompts()),
      m_playback(m_connection.state(), m_settings,
                 PlaybackPorts{m_decoder->ControlHandle(), m_display, m_connection, m_tags,
                               m_playlist, app.prompts(),
                               [this](const std::string& path) { m_gainsAhead.read({path}); }}),
      m_gainsAhead([this](const std::string& path, const Id3Tag& t) {
          // The four values go by position: track gain, album gain, track peak, album peak. The
          // tag callback in the constructor's body uses the same order.
          m_playback.onGainsAhead(path, {t.trackGain, t.albumGain, t.trackPeak, t.albumPeak});
      }),
      m_accountDialogs(m_dialogColour, app.prompts(), app.clock()),
      m_accountFlow(m_settings, m_connection.state(), m_accountDialogs),
      m_accountLink(m_accountFlow, m_accountDialogs, m_browser), m_window(skin, windowPorts()),
      m_drawerWindow(m_window), m_bannerRequests(m_connection),
      m_drawer(
          m_drawerWindow, m_bannerRequests,
          [this](ImageFetchRequest request) { m_fetcher.FetchImage(std::move(request)); },
          app.clock(), app.prompts()),
      m_commandDialogs(&m_window, m_dialogColour, fieldText(m_settings.webBaseUrl)),
      m_playlistPlayer(m_playback, [this] { m_window.lid().Open(); }),
      m_playlistTool(m_playlist, m_settings, m_playlistPlayer, m_dialogColour, &m_window),
      m_stationRequests(m_connection),
      m_stations(m_settings, app.state().catalogue, m_connection.state(), app.state().history,
                 app.clock(), app.prompts(),
                 StationPorts{m_stationRequests, m_connection, m_window.presets(), m_stationsWindow,
                              m_display, m_window.linerPane(), m_drawer}),
      m_stationsLink(m_stations, app.state().history, m_settings), m_listenerRequests(m_connection),
      m_listenerDialogs(m_dialogColour, app.state().catalogue, app.prompts()),
      m_listener(m_stations, app.state().myStation, app.state().history,
                 ListenerPorts{m_listenerRequests, m_window, m_listenerDialogs, m_browser, m_tags}),
      m_toolWindows({m_window, m_playlistTool, *m_decoder, m_stationsWindow, m_stations, m_settings,
                     app.prompts(), m_connection.state(), m_connection, m_dialogColour,
                     app.options().dataDir + "/Playlist.m3u"})
{
    // The configured address may carry the service's key, so it is split: the address goes to the
    // connection, the key to the sealed socket beneath it.
    const ServiceAddress service = SplitServiceAddress(app.serverAddress());
    m_connection.setServerAddress(service.address);
    // A key that does not read is no reason to go plain: the all-zero key is
    // refused by every service, which the face then says.
    if (service.badKey())
        m_sealed.setServiceKey(ChannelKey{});
    else
        m_sealed.setServiceKey(service.key);
    m_connection.setResolver(&m_resolver);
    // A port from the command line was held to 1 to 65535 by parseOptions, so the cast keeps it
    // whole.
    m_connection.setLocalPort(static_cast<uint16_t>(app.localPort()));
    m_window.SetFaceScale(app.faceScale());
    m_display.showReadoutsOf(m_playback);
    m_decoder->addListener(&m_playback);
    m_window.linerPane().setPictureFetch(
        [this](ImageFetchRequest request) { m_fetcher.FetchImage(std::move(request)); });

    // The hand-overs that close the loops: the connection and the window call
    // objects that need them first.
    m_ticks.setSteps(PlayerTickOrder(m_window, tickSteps()));
    PaintEachTickAtItsEnd(m_ticks, m_window);
    m_connection.attach({m_window, m_drawer, m_window.linerPane(), m_display, m_playback,
                         m_stationsLink, m_accountLink, m_listener});
    m_window.attach({m_stations, m_listener, m_toolWindows, m_commandDialogs});

    // The listener's own choice, else what the desktop asks for.
    // The portal answers later; its word counts while the listener has chosen nothing.
    applyHighContrast(ReadHighContrast(app.keys()).value_or(false));
    m_desktopContrast = std::make_unique<DesktopContrastWatch>();
    // The watch is also the context object, so the connection ends with it. It is the last member
    // declared and thus the first destroyed, while all that the handler touches still exists.
    QObject::connect(m_desktopContrast.get(), &DesktopContrastWatch::changed,
                     m_desktopContrast.get(), [this](bool high) {
                         // The stored choice is read anew at each change, so one made during this
                         // run counts too. The test is whether a choice exists, not what it says:
                         // a stored "off" also overrules the desktop.
                         if (!ReadHighContrast(m_app.keys()))
                             applyHighContrast(high);
                     });
    m_toolWindows.setHighContrast([this] { return m_highContrast; },
                                  [this](bool on) {
                                      WriteHighContrast(m_app.keys(), on);
                                      applyHighContrast(on);
                                  });

    // Playback holds the choice in use; the tool windows read it from there, and a change is both
    // stored and applied.
    m_playback.setReplayGain(ReadReplayGain(app.keys()));
    m_toolWindows.setReplayGain([this] { return m_playback.replayGain(); },
                                [this](const ReplayGainChoice& choice) {
                                    WriteReplayGain(m_app.keys(), choice);
                                    m_playback.setReplayGain(choice);
                                });
    m_tags.onTagRead([this] {
        const Id3Tag& t = m_tags.tag();
        const std::string& path = m_tags.taggedPath();
        // The gains are passed on in every mode, before the return below that only skips the
        // cover.
        m_playback.onLocalTag(path, {t.trackGain, t.albumGain, t.trackPeak, t.albumPeak});
        if (m_connection.state().playerMode == PlayerMode::ServiceListening)
            return; // the service's tracks bring their own covers
        m_display.showFileCover(path, t.cover);
    });

    // Dialogs open over the player window.
    app.qtPrompts().setParent(&m_window, m_dialogColour);
    m_accountDialogs.setParent(&m_window);
    m_listenerDialogs.setParent(&m_window);
    createMediaSession();
}

// Order matters here: the MPRIS service refers to the session, so the session is made first, and
// the change callback uses both, so it is set after them. The ticks and showNowPlaying use both
// pointers without a test and therefore must not run before this has finished.
void PlayerWorld::createMediaSession()
{
    // The ports are matched by position. Neighbours such as the stream title and stream name have
    // the same form, so swapping them would still compile.
    MediaSessionPorts ports{
        m_connection.state(),
        m_tags.tag(),
        m_playlist,
        m_display.cover().coverBuffer(),
        [this](int id) { m_window.OnCommand(id); },
        [this] {
            // Restores a minimised window first, then puts it on top and asks for the focus.
            m_window.showNormal();
            m_window.raise();
            m_window.activateWindow();
        },
        [this]() -> std::optional<double> {
            // The sliders appear only during the window's start-up. Until then the volume reads as
            // unknown, and a request to set it is dropped.
            return m_mixerSliders ? m_mixerSliders->volumeLevel() : std::nullopt;
        },
        [this](double v) {
            if (m_mixerSliders)
                m_mixerSliders->setVolumeLevel(v);
        },
        [this](const std::vector<std::string>& arguments) { openArguments(arguments); },
        [this] { return m_playback.streamTitle(); },
        [this] { return m_playback.streamName(); },
        MediaSession::coverFolderFor(m_app.options().dataDir),
        [this] { m_app.quitFromOutside(); },
        [this] { return m_playback.canSeek(); },
        [this](int64_t ms) { return m_playback.SeekTo(ms); }};
    m_media = std::make_unique<MediaSession>(std::move(ports));
    m_decoder->addListener(m_media.get());
    m_playback.addStreamTextListener(m_media.get());
    // The names the installed desktop entry carries.
    MprisIdentity identity{
        "Velkari Player",
        "org.velkari.Player",
        {"file", "http", "https", "tcp"},
        {"audio/mpeg",     "audio/x-mpeg", "audio/mp3",   "audio/x-mp3",        "audio/mpeg3",
         "audio/x-mpeg-3", "audio/mp2",    "audio/x-mp2", "audio/x-mpegurl",    "audio/mpegurl",
         "audio/flac",     "audio/x-flac", "audio/ogg",   "audio/x-vorbis+ogg", "audio/x-opus+ogg",
         "audio/mp4",      "audio/x-m4a",  "audio/wav",   "audio/x-wav",        "audio/x-aiff"},
        HandOverBusName(m_app.options().dataDir)};
    m_mpris = std::make_unique<MprisService>(*m_media, std::move(identity));
    m_media->setChanged([this] {
        m_mpris->Refresh();
        showNowPlaying();
    });
    // The setting is looked up at each call, so switching between elapsed and remaining time needs
    // no new source.
    m_window.displayReadout().setTimeSource([this] {
        return ReadoutTimeText(m_playback.timeReadout(), m_settings.showRemainingTime != 0);
    });
    m_display.watchCover([this] { m_media->CoverReset(); }, [this] { m_media->CoverRequested(); });
}

// Changes only what is shown; storing the choice is left to the caller, so following the desktop
// never counts as the listener's own choice. Switching off hands the display an empty ink instead
// of the face's darkest colour.
void PlayerWorld::applyHighContrast(bool on)
{
    m_highContrast = on;
    m_window.SetHighContrast(on);
    m_display.setInk(on ? std::optional<QRgb>(m_window.face().darkest().rgb()) : std::nullopt);
}

// Runs both when the session reports a change and at each media step. For a local file the station
// name passed is empty, so a name left from an earlier station is not shown with it.
void PlayerWorld::showNowPlaying()
{
    const MediaState state = m_media->mediaState();
    const PlayerMode mode = m_connection.state().playerMode;
    // Only the service and a typed stream play from a station.
    const bool fromStation = mode == PlayerMode::ServiceListening || mode == PlayerMode::UserStream;
    m_window.ShowNowPlaying(state.track.title, state.track.artist,
                            fromStation ? m_playback.currentStationName() : std::string());
}

// Shared by the desktop's media controls and the files named at start. The latter are made
// absolute before they come here.
void PlayerWorld::openArguments(const std::vector<std::string>& arguments)
{
    PlayOpenArguments(arguments, {},
                      OpenPorts{m_playback, m_playlist, m_playlistTool.editor(), m_playlistPlayer,
                                m_app.prompts()});
}

PlayerWorld::~PlayerWorld()
{
    // Downloads draw into the cover, pane and banner targets of the objects below.
    m_fetcher.stop();
    // The prompts belong to the application, which outlives this object, so they must let go of
    // the window before it is destroyed.
    m_app.qtPrompts().setParent(nullptr);
    // Listeners are held by plain pointer. The session is destroyed before playback and the
    // decoder, so it has to be taken off both lists while all of them still exist.
    m_playback.removeStreamTextListener(m_media.get());
    m_decoder->removeListener(m_media.get());
    m_decoder->removeListener(&m_playback);
}

// Called while m_window is being constructed, when the drawer, the playlist tool and other later
// members do not exist yet. Whatever needs those is wrapped in a closure for start-up; only
// members declared before the window are handed over directly.
PlayerWindowPorts PlayerWorld::windowPorts()
{
    const std::string base = fieldText(m_settings.webBaseUrl);
    StartupSteps startup;
    // The sliders belong to the window. Their binding is declared after it and so is destroyed
    // first.
    startup.bindMixerSliders = [this](CSkinSlider& volume, CSkinSlider& pan) {
        m_mixerSliders = std::make_unique<MixerSliders>(volume, pan, m_mixerDevice);
    };
    startup.prepareDrawer = [this] { m_drawer.Prepare(); };
    startup.initialiseLevelMeter = [this] { startLevelMeter(); };
    startup.initialiseDisplayPanel = [this] { m_display.InitDisplayPanel(m_window.face()); };
    // Files given at start play at once: the first start's form may be put off for
    // them, and the service is left for the user to connect to (Control+C).
    startup.runAccountStep = [this] {
        // AccountCheck stands on the left so that it runs even when files were given; the other
        // way round, || would skip it.
        return m_accountLink.AccountCheck() || !m_app.options().open.empty();
    };
    startup.staysLocal = [this] { return !m_app.options().open.empty(); };
    startup.restorePlaylist = [this] { m_playlistTool.restore(); };
    // What the command line names plays once the window runs, after the start-up
    // steps (which may have connected to the service).
    startup.ready = [this] {
        if (m_app.options().open.empty())
            return;
        // The queued call waits until the event loop is running. With the window as its context,
        // it is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            &m_window,
            [this] {
                openArguments(AbsoluteOpenArguments(m_app.options().open, currentDirectory()));
            },
            Qt::QueuedConnection);
    };
    return PlayerWindowPorts{m_playback,
                             m_connection,
                             m_browser,
                             m_app.prompts(),
                             m_app.clock(),
                             m_settings,
                             m_connection.state(),
                             std::move(startup),
                             m_ticks,
                             [this] { m_drawer.BannerClicked(); },
                             base,
                             HelpPageUrl(base)};
}

// Each step pairs an action with a function telling when it next has work: 0 asks for the full
// tick rate, a larger number is a wait in milliseconds, and an empty value means nothing is due.
// The scheduler follows the soonest, so a single step answering 0 keeps every part ticking at full
// rate.
PlayerTickSteps PlayerWorld::tickSteps()
{
    PlayerTickSteps steps;
    steps.display = {[this] {
                         // Collecting first lets a tag that has just been read be drawn in this
                         // same tick.
                         m_tags.collect();
                         m_display.DisplayTick();
                     },
                     [this]() -> DueIn {
                         // Tags and downloads finish in the background. Staying at the full rate
                         // while one is under way picks up its result without a resting period's
                         // delay.
                         if (m_tags.reading() || m_fetcher.fetching())
                             return 0;
                         return m_display.nextDue();
                     }};
    steps.schedule = {[this] { m_stations.tickRunningEvent(); },
                      [this] { return m_stations.runningEventDue(); }};
    steps.connection = {[this] {
                            m_connection.Poll();
                            // A datagram brings the tick at once rather than waiting for
                            // the next one.
                            m_datagramWake.watch(m_connection.descriptor());
                        },
                        [this] { return m_connection.nextDue(); }};
    steps.drawer = {[this] { m_drawer.DrawerTick(); },
                    [this] { return busyUnless(m_drawer.atRest()); }};
    // The meter rests until the level filter is armed at start-up.
    // Its frames come every 100 ms, not on every tick.
    steps.levelMeter = {
        [this] {
            // The view is empty until startLevelMeter has run. Drawing and the due time below use
            // the same monotonic clock, so the two can be compared.
            if (m_meterView)
                m_meterView->Tick(m_playback.bitRate(), m_app.clock().monotonicMs());
        },
        [this] {
            return m_meterView ? m_meterView->nextDue(m_app.clock().monotonicMs()) : DueIn();
        }};
    // The session is brought up to date first, because the MPRIS service and the window's title
    // are then refreshed from it.
    steps.media = {[this] {
                       m_media->Tick();
                       m_mpris->Refresh();
                       showNowPlaying();
                   },
                   [this] { return busyUnless(m_media->atRest()); }};
    return steps;
}

// Runs as one of the window's start-up steps. The wake is set before the meter is registered,
// since from then on the engine's output thread may deliver levels and ring. The view comes last,
// and its existence is what sets the meter's tick step working.
void PlayerWorld::startLevelMeter()
{
    // The wave steps on the window's tick: a level that arrives while the tick
    // rests brings it back.
    m_levelMeter.setWake([this] { m_meterWake.ring(); });
    levelfilter::Register(m_decoder->ControlHandle(), m_levelMeter);
    m_levelMeter.seed();
    m_meterView = std::make_unique<CLevelMeterView>(m_window.face(), m_levelMeter);
}

void PlayerWorld::run()
{
    // Has to come first: RunModal does not return until the window has closed, and the media
    // controls are wanted while it is open.
    m_mpris->Start();
    m_window.RunModal();
}

// To be called before this object is destroyed, since the connection goes with it; the destructor
// does not do this itself.
void PlayerWorld::CloseAtExit()
{
    m_connection.CloseAtExit();
}

} // namespace velkari
