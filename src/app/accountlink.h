#pragma once
// The connection's account port on the real account flow, dialogs and browser.

#include "account/accountflow.h"
#include "protocol/ports.h"

#include <QColor>
#include <functional>
#include <memory>

class QWidget;

namespace velkari {

class BrowserLauncher;
class Clock;

class AccountLink final : public AccountPort
{
public:
    AccountLink(AccountFlow& flow, AccountDialogs& dialogs, BrowserLauncher& browser,
                const Clock& clock, QColor dialogColour);
    void setParent(QWidget* parent) { m_parent = parent; }
    // The MyStation broadcast command, once MyStation has its commands.
    void setBroadcastCommand(std::function<void()> command) { m_broadcast = std::move(command); }

    bool AccountCheck() override;
    std::optional<std::string> PasswordPrompt() override;
    void BroadcastMyStation() override;
    bool NewPlayerAvailable(const std::string& text) override;
    void OpenInBrowser(const std::string& url, std::function<void()> onOpened) override;

private:
    AccountFlow& m_flow;
    AccountDialogs& m_dialogs;
    BrowserLauncher& m_browser;
    const Clock& m_clock;
    QColor m_colour;
    QWidget* m_parent = nullptr;
    std::function<void()> m_broadcast;
    // Answers from launch threads are dropped once this object is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velkari
