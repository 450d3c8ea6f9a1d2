#pragma once
// The connection's account port: the account flow, the account dialogs (the
// new-version dialog among them) and the browser.

#include "account/accountflow.h"
#include "ports/protocolports.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velkari {

class BrowserLauncher;

class AccountLink final : public AccountPort
{
public:
    AccountLink(AccountFlow& flow, AccountDialogs& dialogs, BrowserLauncher& browser);

    bool AccountCheck() override;
    std::optional<std::string> PasswordPrompt() override;
    bool NewPlayerAvailable(const std::string& text) override;
    void OpenInBrowser(const std::string& url, std::function<void()> onOpened) override;

private:
    AccountFlow& m_flow;
    AccountDialogs& m_dialogs;
    BrowserLauncher& m_browser;
    // Answers from launch threads are dropped once this object is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velkari
