#include "app/application.h"

#include "app/openarguments.h"
#include "app/playerworld.h"
#include "platform/instancelock.h"
#include "platform/mprisservice.h"
#include "protocol/serversocket.h"
#include "ui/face_scale.h"

#include <QImage>

#include <filesystem>

namespace velkari {

namespace {

bool isThisMachine(const std::string& host)
{
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1" || host == "[::1]";
}

} // namespace

CPlayerApp::CPlayerApp(Options options, WindowRunner runWindow)
    : m_options(std::move(options)),
      m_runWindow(std::move(runWindow)),
      m_prompts(m_clock),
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

int CPlayerApp::InitInstance()
{
    // A second copy hands what it was asked to open to the running player, which
    // comes to the front; without a session bus it ends at once and shows
    // nothing. The lock lives until exit.
    InstanceLock lock;
    if (!lock.acquire()) {
        std::error_code cwd;
        HandToRunningPlayer(
            AbsoluteOpenArguments(m_options.open, std::filesystem::current_path(cwd).string()));
        return 0;
    }

    std::error_code ec;
    std::filesystem::create_directories(m_options.dataDir, ec);

    m_store.LoadSettings(m_state);
    if (m_options.scaleGiven)
        WriteFaceScale(m_keys, m_options.scale);
    m_faceScale = m_options.scaleGiven ? m_options.scale : ReadFaceScale(m_keys);
    const std::string storedWebBase = fieldText(m_state.settings.webBaseUrl);
    if (m_options.webBase)
        setField(m_state.settings.webBaseUrl, *m_options.webBase);
    m_state.settings.runCounter += 1;

    if (m_runWindow)
        m_runWindow(*this);
    else
        runPlayerWindow();

    // The command line's web address was for this run; the stored one stays.
    if (m_options.webBase)
        setField(m_state.settings.webBaseUrl, storedWebBase);
    m_store.SaveSettings(m_state);
    return 0;
}

void CPlayerApp::runPlayerWindow()
{
    const QImage skin(QStringLiteral(":/skin/skin.bmp"));
    if (skin.isNull()) {
        m_prompts.messageBox("The player's skin picture is missing from this build.");
        return;
    }
    PlayerWorld world(*this, skin.convertToFormat(QImage::Format_RGB32));
    world.Run();
    world.CloseAtExit();
}

} // namespace velkari
