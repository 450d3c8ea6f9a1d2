#include "platform/secretstore.h"

#include <atomic>
#include <condition_variable>
#include <libsecret/secret.h>
#include <mutex>
#include <thread>

namespace velkari {

namespace {

const SecretSchema* passwordSchema()
{
    static const SecretSchema schema = {
        "org.velkari.Player.Password",
        SECRET_SCHEMA_NONE,
        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Runs a blocking libsecret call with a cancellable that fires after timeoutMs, so a
// keyring that waits for an unlock prompt cannot hold up the program.
template <typename Call> auto withTimeout(int timeoutMs, Call call)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done; }))
            g_cancellable_cancel(cancellable);
    });
    auto result = call(cancellable);
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    g_object_unref(cancellable);
    return result;
}

} // namespace

std::optional<std::string> KeyringSecretStore::lookup(const std::string& user)
{
    return withTimeout(m_timeoutMs, [&](GCancellable* c) -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* secret =
            secret_password_lookup_sync(passwordSchema(), c, &error, "user", user.c_str(), nullptr);
        if (error)
            g_error_free(error);
        if (!secret)
            return std::nullopt;
        std::string value(secret);
        secret_password_free(secret);
        return value;
    });
}

bool KeyringSecretStore::store(const std::string& user, const std::string& secret)
{
    return withTimeout(m_timeoutMs, [&](GCancellable* c) {
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT,
                                                 "Velkari account password", secret.c_str(), c,
                                                 &error, "user", user.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok == TRUE;
    });
}

bool KeyringSecretStore::remove(const std::string& user)
{
    return withTimeout(m_timeoutMs, [&](GCancellable* c) {
        GError* error = nullptr;
        gboolean ok =
            secret_password_clear_sync(passwordSchema(), c, &error, "user", user.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok == TRUE;
    });
}

} // namespace velkari
