#include "app/accountlink.h"

#include "account/newplayer_dialog.h"
#include "web/browser.h"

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
    if (m_broadcast)
        m_broadcast();
}

bool AccountLink::NewPlayerAvailable(const std::string& text)
{
    NewPlayerDialog dialog(QString::fromStdString(text), m_clock, m_colour, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

bool AccountLink::OpenInBrowser(const std::string& url)
{
    // The new-version page: the player ends right after, so the launch must have
    // happened, and its result is the answer.
    return m_browser.openNow(url);
}

} // namespace velkari
