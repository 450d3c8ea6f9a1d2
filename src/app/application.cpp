#include "app/application.h"

#include "app/playerworld.h"
#include "platform/instancelock.h"

#include <QImage>

#include <filesystem>

namespace velkari {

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
    return m_options.localPort.value_or(m_state.localPort);
}

int CPlayerApp::InitInstance()
{
    // A second copy ends at once and shows nothing; the lock lives until exit.
    InstanceLock lock;
    if (!lock.acquire())
        return 0;

    std::error_code ec;
    std::filesystem::create_directories(m_options.dataDir, ec);

    m_store.LoadSettings(m_state);
    if (m_options.webBase)
        setField(m_state.settings.webBaseUrl, *m_options.webBase);
    m_state.settings.runCounter += 1;

    if (m_runWindow)
        m_runWindow(*this);
    else
        runPlayerWindow();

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
