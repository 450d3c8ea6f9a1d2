#pragma once
// The secret store keeps the account password, keyed by user name, in the desktop's
// Secret Service (GNOME Keyring, KWallet). When no Secret Service answers, nothing
// is stored and callers go on without it; the password is never written in clear.
// Calls block for at most the store's timeout; call them at start-up and exit only.

#include <optional>
#include <string>

namespace velkari {

class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<std::string> lookup(const std::string& user) = 0;
    virtual bool store(const std::string& user, const std::string& secret) = 0;
    virtual bool remove(const std::string& user) = 0;
};

class KeyringSecretStore final : public SecretStore
{
public:
    explicit KeyringSecretStore(int timeoutMs = 3000) : m_timeoutMs(timeoutMs) {}
    std::optional<std::string> lookup(const std::string& user) override;
    bool store(const std::string& user, const std::string& secret) override;
    bool remove(const std::string& user) override;

private:
    int m_timeoutMs;
};

} // namespace velkari
