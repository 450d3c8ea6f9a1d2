/*
 * Keeps keys and secrets in plain maps that a test can fill beforehand and inspect afterwards. A
 * flag on each store simulates failure, and the secret store can also run a hook in the middle of
 * a write.
 */
#pragma once
// In-memory key store and secret store that record what was written.

#include "platform/keystore.h"
#include "platform/secretstore.h"

#include <functional>
#include <map>

namespace velkari::test {

class MemoryKeyStore final : public KeyStore
{
public:
    // The flag changes only this result; reads and writes work whatever it says.
    bool open() override { return openSucceeds; }
    // Binary and text values live in separate maps, so a name written only with writeText() is
    // absent here.
    std::optional<std::vector<uint8_t>> readBinary(const std::string& name) override
    {
        auto it = binary.find(name);
        if (it == binary.end())
            return std::nullopt;
        return it->second;
    }
    bool writeBinary(const std::string& name, const std::vector<uint8_t>& data) override
    {
        binary[name] = data;
        return true;
    }
    std::optional<std::string> readText(const std::string& name) override
    {
        auto it = texts.find(name);
        if (it == texts.end())
            return std::nullopt;
        return it->second;
    }
    bool writeText(const std::string& name, const std::string& text) override
    {
        texts[name] = text;
        return true;
    }

    bool openSucceeds = true;
    std::map<std::string, std::vector<uint8_t>> binary;
    std::map<std::string, std::string> texts;
};

class MemorySecretStore final : public SecretStore
{
public:
    std::optional<std::string> lookup(const std::string& user) override
    {
        if (!available)
            return std::nullopt;
        auto it = secrets.find(user);
        if (it == secrets.end())
            return std::nullopt;
        return it->second;
    }
    bool store(const std::string& user, const std::string& secret) override
    {
        // Failed attempts count as well.
        ++stores;
        // The hook runs before available is tested, so it can clear the flag and make this same
        // call fail, or see the old secret still in place.
        if (onStore)
            onStore();
        if (!available)
            return false;
        secrets[user] = secret;
        return true;
    }
    // Works whatever available says; false means the user had no entry.
    bool remove(const std::string& user) override { return secrets.erase(user) > 0; }

    bool available = true;
    std::map<std::string, std::string> secrets;
    int stores = 0;
    std::function<void()> onStore;
};

} // namespace velkari::test
