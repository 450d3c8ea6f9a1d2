/*
 * Answers the connection's account requests by passing them to the account flow, the dialogs, a
 * broadcast command and the browser. The first three are called directly, while the browser's
 * result returns later through the event queue.
 */
#include "app/accountlink.h"

#include "account/newplayer_dialog.h"
#include "web/browser.h"

#include <QCoreApplication>

namespace velkari {

AccountLink::AccountLink(AccountFlow& flow, AccountDialogs& dialogs, BrowserLauncher& browser,
                         const Clock& clock, QColor dialogColour)
    : m_flow(flow), m_dialogs(dialogs), m_browser(browser), m_clock(clock), m_colour(dialogColour)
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

void AccountLink::BroadcastMyStation()
{
    // Until setBroadcastCommand has supplied a command, the request is dropped.
    if (m_broadcast)
        m_broadcast();
}

bool AccountLink::NewPlayerAvailable(const std::string& text)
{
    NewPlayerDialog dialog(QString::fromStdString(text), m_clock, m_colour, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

void AccountLink::OpenInBrowser(const std::string& url, std::function<void()> onOpened)
{
    // A weak flag stands in for this object, which may be gone when the browser answers.
    std::weak_ptr<bool> alive = m_alive;
    m_browser.OpenInBrowser(url, [alive, onOpened = std::move(onOpened)](bool started) {
        if (!started)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, onOpened] {
                // Tested as the queued call runs, since the object may be destroyed after it was
                // posted.
                if (alive.lock() && onOpened)
                    onOpened();
            },
            Qt::QueuedConnection);
    });
}

} // namespace velkari
