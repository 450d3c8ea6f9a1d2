/*
 * Forwards the connection's account questions to the account flow and the dialogs, and turns the
 * result of a browser launch into a callback on the application's thread.
 */
#include "account/accountlink.h"

#include "web/browser.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velkari {

AccountLink::AccountLink(AccountFlow& flow, AccountDialogs& dialogs, BrowserLauncher& browser)
    : m_flow(flow), m_dialogs(dialogs), m_browser(browser)
{
}

bool AccountLink::AccountCheck()
{
    return m_flow.RunRegistration() == 1;
}

std::optional<std::string> AccountLink::PasswordPrompt()
{
    return m_dialogs.runPasswordDialog();
}

bool AccountLink::NewPlayerAvailable(const std::string& text)
{
    return m_dialogs.runNewPlayerDialog(text);
}

void AccountLink::OpenInBrowser(const std::string& url, std::function<void()> onOpened)
{
    std::weak_ptr<bool> alive = m_alive;
    m_browser.OpenInBrowser(url, [alive, onOpened = std::move(onOpened)](bool started) {
        if (!started)
            return;
        // The launcher may answer on a thread of its own, so onOpened is queued to the application
        // object's thread. alive is tested there, when the call runs, not when it is queued.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, onOpened] {
                if (alive.lock() && onOpened)
                    onOpened();
            },
            Qt::QueuedConnection);
    });
}

} // namespace velkari
