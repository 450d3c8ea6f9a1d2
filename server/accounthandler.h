#pragma once
// The account family: a player's login, a new account, an existing account
// named on the form, and its goodbye. Passwords are checked and hashed off the
// loop, held back when an account or an address has had too many wrong ones.

#include "conversations.h"
#include "messagetable.h"
#include "sessiontable.h"
#include "storeaccess.h"
#include "throttle.h"

#include <deque>
#include <vector>

namespace velkari::server {

class StationHandler;

class AccountHandler
{
public:
    AccountHandler(SessionTable& table, Conversations& out, StoreAccess& store, Worker& worker,
                   StationHandler& stations);
    void route(MessageTable& table);

    void onLogin(const Address& from, const Frame& f);
    // A registration or an account login is left unanswered meanwhile, so the
    // player repeats it.
    bool holdsBack(const Session& s) const { return m_worker.busy() || s.jobRunning; }
    // Starts the password checks whose wait is over.
    void tick(int64_t now);

private:
    void onRegister(Session& s, std::span<const uint8_t> payload);
    void onExistingAccount(Session& s, std::span<const uint8_t> payload);
    void onGoodbye(Session& s);

    // Checks the password off the loop, or later when the account or the address
    // has had too many wrong ones; then runs on the loop if the session is still there.
    using Checked = std::function<void(Session& s, const UserRecord& user, bool right)>;
    void verifyPassword(Session& s, const UserRecord& user, const std::string& password,
                        Checked then);
    void welcomed(Session& s, int32_t userId, const std::string& name);
    void accountReady(Session& s, bool created, int32_t userId, const std::string& name);
    // A new name: the password is hashed off the loop, then the account is stored.
    void createAccount(Session& s, const RegisterRequest& r);
    void refuse(Session& s, RegistrationReason reason);
    void acknowledgeLogin(Session& s);
    // Tells the player the service cannot serve it now, as a restart does: it
    // logs in again by itself, its account as it is.
    void storeCannotAnswer(Session& s, const char* what);
    // Ends one of the address's guesses to let a new login in; false when none.
    bool makeRoomAt(uint32_t ip);

    SessionTable& m_table;
    Conversations& m_out;
    StoreAccess& m_store;
    Worker& m_worker;
    StationHandler& m_stations;
    LoginThrottle m_throttle;
    RegistrationThrottle m_registrations;
    int m_accountsHashing = 0; // new accounts' passwords being hashed
    // Sessions with a password check or a new account held back.
    struct WaitingJob
    {
        Address address;
        uint64_t serial = 0;
        int32_t account = 0; // whose password is checked; 0 for a new account
    };
    std::vector<WaitingJob> m_waitingChecks;
    // Sessions refused for a wrong password, oldest first (some long gone).
    std::deque<std::pair<Address, uint64_t>> m_wrongPasswordSessions;
    int64_t m_lastPruneMs = 0;
};

} // namespace velkari::server
