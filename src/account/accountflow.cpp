/*
 * Offers the fixed choices for the registration form and leads the user through the account
 * dialogs. The answers land in the shared settings record, while existingAccountLogin in the
 * connection state tells whether they name a new account or an existing one. Nothing is sent from
 * here: a result of 1 or true means the caller may go on to log in.
 */
#include "account/accountflow.h"

#include "settings/settingsstore.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"

namespace velkari {

// Built on the first call and kept for the life of the program, so the reference stays valid; the
// other lists work alike.
const std::vector<std::string>& AgeChoices()
{
    static const std::vector<std::string> v = {"under 18", "18 - 24", "25 - 29",
                                               "30 - 44",  "45 - 54", "55 and over"};
    return v;
}

const std::vector<std::string>& GenderChoices()
{
    static const std::vector<std::string> v = {"male", "female"};
    return v;
}

const std::vector<std::string>& ConnectionSpeedChoices()
{
    static const std::vector<std::string> v = {"33.6 kbps", "56 kbps",      "ISDN",
                                               "DSL",       "T1 and above", "other/ don't know"};
    return v;
}

const std::vector<std::string>& MusicChoices()
{
    static const std::vector<std::string> v = {
        "Alternative",     "Americana", "Blues",         "Classical", "Electronic",
        "Experimental",    "Folk",      "Hip Hop",       "Jazz",      "Latin",
        "New Age/Ambient", "Pop",       "Punk/Hardcore", "Reggae",    "R&B/Urban",
        "Trip Hop",        "World"};
    return v;
}

AccountFlow::AccountFlow(SettingsRecord& settings, ConnectionState& connection,
                         AccountDialogs& dialogs)
    : m_settings(settings), m_connection(connection), m_dialogs(dialogs)
{
}

int AccountFlow::RunRegistration()
{
    SettingsRecord& r = m_settings;
    // A confirmed account needs no form, and the login flag stays as it was.
    if (r.accountConfirmed)
        return 1;

    // The form edits a copy, so cancelling leaves the record untouched.
    RegistrationFields f;
    f.userName = fieldText(r.userName);
    f.email = fieldText(r.email);
    f.ageRange = fieldText(r.ageRange);
    f.gender = fieldText(r.gender);
    f.zipCode = fieldText(r.zipCode);
    f.connectionSpeed = fieldText(r.connectionSpeed);
    f.favouriteMusic = fieldText(r.favouriteMusic);
    // Both password fields start out equal, so they differ only once the user edits one.
    f.password = f.retypedPassword = fieldText(r.password);
    f.receiveMailings = r.receiveMailings != 0;

    switch (m_dialogs.runRegistrationForm(f)) {
    case AccountDialogs::FormResult::Register:
        setField(r.userName, f.userName);
        setField(r.password, f.password);
        setField(r.email, f.email);
        setField(r.connectionSpeed, f.connectionSpeed);
        // Must follow the new connection speed, since it is handed only the record.
        UpdateModemFlag(r);
        setField(r.ageRange, f.ageRange);
        setField(r.favouriteMusic, f.favouriteMusic);
        setField(r.zipCode, f.zipCode);
        setField(r.gender, f.gender);
        r.receiveMailings = f.receiveMailings ? 1 : 0;
        m_connection.existingAccountLogin = false;
        return 1;
    // Only the name and password from the second dialog are stored; whatever was typed into the
    // form is dropped. Closing that dialog ends with 0 and does not bring the form back.
    case AccountDialogs::FormResult::AlreadyRegistered:
        if (auto login = m_dialogs.runExistingUserDialog()) {
            setField(r.userName, login->first);
            setField(r.password, login->second);
            m_connection.existingAccountLogin = true;
            return 1;
        }
        return 0;
    case AccountDialogs::FormResult::Cancel:
        break;
    }
    return 0;
}

bool AccountFlow::retryAfterWrongPassword()
{
    // A new password replaces only the stored one, and the retry goes out as an existing account
    // under the same name. Declining leads to registration instead.
    if (auto password = m_dialogs.runPasswordDialog()) {
        setField(m_settings.password, *password);
        m_connection.existingAccountLogin = true;
        return true;
    }
    return RunRegistration() == 1;
}

} // namespace velkari
