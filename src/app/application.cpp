#include "app/application.h"
#include "platform/translation.h"

#include "app/playerworld.h"
#include "local/openarguments.h"
#include "platform/instancelock.h"
#include "platform/mprisservice.h"
#include "protocol/serversocket.h"
#include "ui/face_scale.h"
#include "ui/resource_image.h"

#include "platform/quitsignals.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QSessionManager>

#include <QDBusConnection>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace velkari {

namespace {

bool isThisMachine(const std::string& host)
{
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1" || host == "[::1]";
}

} // namespace

CPlayerApp::CPlayerApp(Options options, WindowRunner runWindow)
    : m_options(std::move(options)), m_runWindow(std::move(runWindow)), m_prompts(m_clock),
      m_keys(DirectoryKeyStore::defaultDirectory()),
      m_file(m_options.dataDir + "/" + kMyStationFileName, m_prompts),
      m_store(m_keys, m_secrets, m_file, m_prompts)
{
}

CPlayerApp::~CPlayerApp() = default;

std::string CPlayerApp::serverAddress() const
{
    return m_options.server.value_or(m_state.serverAddress);
}

int CPlayerApp::localPort() const
{
    const int port = m_options.localPort.value_or(m_state.localPort);
    // A service on this machine holds its own port; sharing it would make the
    // player talk to itself, so it takes any free port instead.
    std::string host;
    uint16_t serverPort = 0;
    if (ParseServerAddress(serverAddress(), host, serverPort) && serverPort == port &&
        isThisMachine(host))
        return 0;
    return port;
}

namespace {

// The session manager's quit reaches the application as a Quit event; it takes
// the same road as a signal instead of closing windows behind our back.
class SessionQuitFilter final : public QObject
{
public:
    explicit SessionQuitFilter(CPlayerApp& app) : m_app(app) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        m_app.quitFromOutside();
        return true;
    }

private:
    CPlayerApp& m_app;
};

} // namespace

void CPlayerApp::saveNow()
{
    if (!m_loaded)
        return;
    if (m_world != nullptr) {
        if (std::optional<QPoint> at = m_world->window().Placement())
            m_state.windowPosition = std::pair(at->x(), at->y());
    }
    m_store.SaveSettings(m_state);
}

void CPlayerApp::quitFromOutside()
{
    saveNow();
    if (m_quitRequested)
        return;
    m_quitRequested = true;
    if (m_world != nullptr) {
        m_world->window().QuitFromOutside();
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        // A question while the settings load.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    }
}

bool CPlayerApp::handOver(const std::vector<std::string>& arguments, const std::string& dataDir)
{
    // The running player may have just started: its lock is taken before its
    // name on the bus.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (HandToRunningPlayer(arguments, HandOverBusName(dataDir)))
            return true;
        if (!QDBusConnection::sessionBus().isConnected() || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

int CPlayerApp::InitInstance()
{
    // Logout, shutdown, kill and Ctrl+C end the program as Exit does: watched
    // from the start, so no moment of a run is left to the default action.
    std::optional<QuitSignals> quitSignals;
    std::optional<SessionQuitFilter> sessionQuit;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        quitSignals.emplace([this](int) { quitFromOutside(); });
        sessionQuit.emplace(*this);
        app->installEventFilter(&*sessionQuit);
        if (auto* gui = qobject_cast<QGuiApplication*>(app))
            QObject::connect(gui, &QGuiApplication::commitDataRequest, &*sessionQuit,
                             [this](QSessionManager&) { saveNow(); });
    }

    // A second copy for the same data folder hands what it was asked to open to
    // the running player, which comes to the front. The lock lives until exit.
    InstanceLock lock(InstanceLock::defaultPath(m_options.dataDir));
    if (!lock.acquire()) {
        std::error_code cwd;
        if (handOver(
                AbsoluteOpenArguments(m_options.open, std::filesystem::current_path(cwd).string()),
                m_options.dataDir))
            return 0;
        std::fprintf(stderr,
                     "velkari: a Velkari player with the data folder %s is running already, "
                     "but it does not answer on the session bus, so it cannot take over. "
                     "Another data folder (--data-dir) starts a player of its own beside it.\n",
                     m_options.dataDir.c_str());
        return 1;
    }

    std::error_code ec;
    std::filesystem::create_directories(m_options.dataDir, ec);

    // The command line's web address is for this run; the stored one stays.
    m_store.setRunOnlyWebBase(m_options.webBase);
    m_store.LoadSettings(m_state);
    if (m_options.scaleGiven)
        WriteFaceScale(m_keys, m_options.scale);
    m_faceScale = m_options.fittedScale  ? m_options.fittedScale
                  : m_options.scaleGiven ? m_options.scale
                                         : ReadFaceScale(m_keys);
    m_state.settings.runCounter += 1;
    m_loaded = true;

    if (m_runWindow)
        m_runWindow(*this);
    else if (!m_quitRequested)
        runPlayerWindow();

    saveNow();
    return 0;
}

void CPlayerApp::runPlayerWindow()
{
    const QImage skin = ReadResourceImage(QStringLiteral(":/skin/skin.bmp"), "BMP");
    if (skin.isNull()) {
        m_prompts.messageBox(Message(QT_TRANSLATE_NOOP(
            "Messages", "The player's skin picture is missing from this build.")));
        return;
    }
    PlayerWorld world(*this, skin.convertToFormat(QImage::Format_RGB32));
    world.connection().setAccountConfirmed([this] { saveNow(); });
    std::optional<QPoint> last;
    if (m_state.windowPosition)
        last = QPoint(m_state.windowPosition->first, m_state.windowPosition->second);
    world.window().PlaceOnScreen(last);
    m_world = &world;
    if (!m_quitRequested)
        world.run();
    // Saved before anything that can wait on the outside world: the goodbye, and
    // the engine's threads joined as the world goes.
    saveNow();
    m_world = nullptr;
    world.CloseAtExit();
}

} // namespace velkari
