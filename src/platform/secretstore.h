#pragma once
// The secret store keeps the account password, keyed by user name, in the desktop's
// Secret Service (GNOME Keyring, KWallet). When no Secret Service answers, nothing
// is stored and callers go on without it; the password is never written in clear.
// The service's answers are bounded by the store's timeout; an unlock prompt waits
// for the person at the desktop, up to the prompt's own limit, and is then taken
// down. Calls block meanwhile: make them at start-up and exit only.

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
    static constexpr int kPromptLimitMs = 10 * 60 * 1000;
    explicit KeyringSecretStore(int timeoutMs = 3000, int promptLimitMs = kPromptLimitMs)
        : m_timeoutMs(timeoutMs), m_promptLimitMs(promptLimitMs)
    {
    }
    std::optional<std::string> lookup(const std::string& user) override;
    bool store(const std::string& user, const std::string& secret) override;
    bool remove(const std::string& user) override;

private:
    int m_timeoutMs;
    int m_promptLimitMs;
};

} // namespace velkari
