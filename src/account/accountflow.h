#pragma once
// The account flow: the registration form at first start, the existing-user
// dialog, the password prompt, and what is stored from them.

#include "account/formcheck.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkari {

struct ConnectionState;
struct SettingsRecord;

// The three account dialogs as the flow sees them. Production shows modal Qt
// dialogs; tests answer from a script. Called on the user-interface thread.
class AccountDialogs
{
public:
    enum class FormResult
    {
        Register,
        Cancel,
        AlreadyRegistered
    };

    virtual ~AccountDialogs() = default;
    // The registration form, filled from fields; on Register the form's checks
    // have passed and fields holds what was typed.
    virtual FormResult runRegistrationForm(RegistrationFields& fields) = 0;
    // "Confirm Registration": the typed (name, password), or nothing on Cancel.
    virtual std::optional<std::pair<std::string, std::string>> runExistingUserDialog() = 0;
    // "Password": the typed password, or nothing on Cancel.
    virtual std::optional<std::string> runPasswordDialog() = 0;
    // "New Player Available": true when the user chose "Download Now!".
    virtual bool runNewPlayerDialog(const std::string& text) = 0;
};

// The choice lists of the registration form, in their given order.
const std::vector<std::string>& AgeChoices();
const std::vector<std::string>& GenderChoices();
const std::vector<std::string>& ConnectionSpeedChoices();
const std::vector<std::string>& MusicChoices();

class AccountFlow
{
public:
    AccountFlow(SettingsRecord& settings, ConnectionState& connection, AccountDialogs& dialogs);

    // 1 when the program may go on, 0 when the user gave up.
    int RunRegistration();
    // After a wrong password: true when the client should connect again (a new
    // password was typed, or the account step agreed), false when the program ends.
    bool retryAfterWrongPassword();

private:
    SettingsRecord& m_settings;
    ConnectionState& m_connection;
    AccountDialogs& m_dialogs;
};

} // namespace velkari
