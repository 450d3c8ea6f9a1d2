#include "app/application.h"

#include "platform/instancelock.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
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
        runPlaceholderWindow();

    m_store.SaveSettings(m_state);
    return 0;
}

void CPlayerApp::runPlaceholderWindow()
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Velkari"));
    window.setFixedSize(432, 116);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Velkari"), &window));
    m_prompts.setParent(&window);
    window.exec();
    m_prompts.setParent(nullptr);
}

} // namespace velkari
