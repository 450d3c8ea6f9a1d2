/*
 * Takes a player from its first login datagram to a listening session: it checks passwords,
 * registers new accounts and logs players in to existing ones. A login or account request is
 * looked up through the store, then hashed or compared on the worker, and the answer returns in
 * callbacks that find the session again by address and serial. Checks that may not start yet are
 * parked on the session and listed in m_waitingChecks, and tick has to be called regularly to try
 * them again. Sessions closed for a wrong password are remembered, so that a full address can give
 * one up to a new login.
 */
#include "accounthandler.h"

#include "formtext.h"
#include "stationhandler.h"

#include <algorithm>
#include <climits>

namespace velkari::server {

namespace {

constexpr std::size_t kMaxUserName = 31; // the login's 32-byte field
constexpr std::size_t kMaxPassword = 15; // the login's 16-byte field
constexpr std::size_t kMaxEmail = 40;
constexpr std::size_t kMaxZip = 5;
constexpr std::size_t kMaxChoice = 40; // drop-down texts: speed, age, music

} // namespace

// Worker and store callbacks capture this as a bare pointer, so the handler and the objects it
// refers to must outlive each job still under way.
AccountHandler::AccountHandler(SessionTable& table, Conversations& out, StoreAccess& store,
                               Worker& worker, StationHandler& stations)
    : m_table(table), m_out(out), m_store(store), m_worker(worker), m_stations(stations)
{
}

// Login is not in the table: onLogin takes an address and a frame, as there may be no session yet.
// Register and ExistingAccount ask for nothing here because their handlers test for NeedAccount
// themselves and answer a request in another state with a refusal.
void AccountHandler::route(MessageTable& table)
{
    using Needs = MessageTable::Needs;
    table.add(ClientType::Register, Needs::Nothing, this, &AccountHandler::onRegister);
    table.add(ClientType::ExistingAccount, Needs::Nothing, this,
              &AccountHandler::onExistingAccount);
    table.add(ClientType::Goodbye, Needs::Nothing, this, &AccountHandler::onGoodbye);
}

void AccountHandler::onGoodbye(Session& s)
{
    // Takes the session itself, so it has to come before the drop.
    m_out.removeStored(s);
    m_out.drop(s.address, "goodbye");
}

// Drops at most one session and returns whether it did. Sessions already found to have a wrong
// password go first, oldest first, then waiting checks of accounts with wrong passwords from this
// same address. If neither exists, nobody is dropped and the caller refuses the login.
bool AccountHandler::makeRoomAt(uint32_t ip)
{
    // A full address gives a new login the place of a guess: a session whose
    // password was wrong, or whose check waits for wrong ones before it. An
    // owner behind a guesser's router so still gets in; the guesses only churn.
    auto pick = [&](const Address& a, uint64_t serial, bool waiting) {
        // The serial tells the remembered session from a later one at the same address, which must
        // not be dropped in its place.
        if (a.ip != ip || !m_table.stillThere(a, serial))
            return false;
        m_out.drop(a, waiting
                          ? "made room for a login: its password check waited on wrong passwords"
                          : "made room for a login: its password was wrong");
        return true;
    };
    for (auto it = m_wrongPasswordSessions.begin(); it != m_wrongPasswordSessions.end();) {
        const auto [a, serial] = *it;
        // Entries whose session has gone are cleared on the way, for other addresses too.
        if (!m_table.stillThere(a, serial)) {
            it = m_wrongPasswordSessions.erase(it);
            continue;
        }
        if (a.ip == ip) {
            // a and serial are copies, so they stay valid after the erase.
            m_wrongPasswordSessions.erase(it);
            return pick(a, serial, false);
        }
        ++it;
    }
    // Account 0 marks a waiting registration; it has no password to guess and is never given up
    // here.
    for (const WaitingJob& job : m_waitingChecks)
        if (job.account != 0 && m_throttle.wrongFor(job.account, ip) > 0 &&
            pick(job.address, job.serial, true))
            return true;
    return false;
}

// The link is handed an empty Login frame numbered 1, so that it counts the login as received, and
// the acknowledgement then sent carries the same number 1. The flag is cleared first: from here on
// a repeated login is acknowledged again instead of being passed over in silence.
void AccountHandler::acknowledgeLogin(Session& s)
{
    s.loginUnacknowledged = false;
    s.link.receive(Frame{static_cast<int8_t>(ClientType::Login), 1, {}},
                   m_table.clock().monotonicMs());
    m_out.deliver(s, ackDatagram(1));
}

void AccountHandler::storeCannotAnswer(Session& s, const char* what)
{
    m_table.log(s, std::string("the store cannot answer (") + what +
                       "); the player is asked to come back");
    m_out.send(s, serverText(TextKind::Restarting, kStoreUnavailableText));
    s.state = Session::State::Closed;
}

// Tests run from cheapest to dearest, and refusals give no answer. A session that already exists
// at this address skips both limits, because the new login replaces it rather than adding one.
void AccountHandler::onLogin(const Address& from, const Frame& f)
{
    Session* known = m_table.find(from);
    std::optional<LoginRequest> login = parseLogin(f.payload);
    if (known && login && known->connectionNumber == login->connectionNumber) {
        if (known->loginUnacknowledged)
            return; // its name is still being looked up
        // The same conversation's login again: its acknowledgement was lost.
        known->lastHeardMs = m_table.clock().monotonicMs();
        m_out.transport().sendTo(from, ackDatagram(1));
        return;
    }
    if (!login) {
        m_table.log(from, "malformed login; ignored");
        return;
    }
    const bool checksPassword = !login->userName.empty();
    if (!known && m_table.count() >= m_table.config().maxSessions) {
        m_table.log(from, "login refused: session limit reached");
        return; // unacknowledged: the player reports it cannot connect
    }
    if (!known) {
        // The test for here > 0 lets an address have one session even with a limit of 0. With a
        // limit of 3, the fourth login gets in only if makeRoomAt frees a place.
        const std::size_t here = m_table.countAt(from.ip);
        if (here > 0 && here >= m_table.config().maxSessionsPerAddress && !makeRoomAt(from.ip)) {
            m_table.log(from, "login refused: this address has too many sessions");
            return;
        }
    }
    // Tested before the old session is dropped, so a busy worker does not cost the player the
    // conversation it still has.
    if (checksPassword && m_worker.busy())
        return; // unacknowledged: the player sends it again in two seconds
    // Another connection number from the same address is a new conversation. The old session must
    // go before add makes one for that address.
    if (known)
        m_out.drop(from, "the player logged in again");

    Session& s = m_table.add(from);
    s.connectionNumber = login->connectionNumber;
    s.clientVersion = login->clientVersion;
    s.requestedCode = login->stationCode;
    s.requestedUserStation = login->userStationId;
    s.lastHeardMs = s.lastEchoMs = m_table.clock().monotonicMs();
    m_table.log(s, "login version " + std::to_string(login->clientVersion) +
                       (checksPassword ? " as " + login->userName : " without an account") +
                       (login->stationCode.empty() ? "" : " station " + login->stationCode));

    if (!checksPassword) {
        acknowledgeLogin(s);
        welcomed(s, 0, {});
        s.state = Session::State::NeedAccount;
    } else {
        // Acknowledged once the store has looked the name up: a store that cannot
        // answer leaves the login unanswered, and the player sends it again.
        s.loginUnacknowledged = true;
        m_store.storeRead<UserRecord>(
            s, [name = login->userName](Store& st) { return st.userByName(name); },
            [this, name = login->userName, password = login->password](Session& s,
                                                                       Fetched<UserRecord>& user) {
                // The session is dropped, not just left: if it stayed with loginUnacknowledged
                // set, the player's repeated login would match its connection number and be
                // ignored.
                if (user.failed()) {
                    m_out.drop(s.address, "the store cannot answer; the login is left unanswered");
                    return;
                }
                acknowledgeLogin(s);
                if (!user) {
                    s.userName = name;
                    refuse(s, RegistrationReason::NobodyByThatName);
                    return;
                }
                verifyPassword(
                    s, *user, password, [this](Session& again, const UserRecord& u, bool right) {
                        // The name as the store has it replaces whatever the player typed.
                        again.userName = u.name;
                        if (!right) {
                            m_table.log(again, "wrong password");
                            m_out.send(again, wrongPassword());
                            again.state = Session::State::Closed;
                            // The closed session still counts against its address while it is in
                            // the table; this entry lets makeRoomAt give its place away.
                            m_wrongPasswordSessions.emplace_back(again.address, again.serial);
                            return;
                        }
                        welcomed(again, u.id, u.name);
                        again.state = Session::State::Listening;
                        m_stations.sendStations(again);
                    });
            },
            StoreAccess::kNoPatience);
    }
}

// Starts the check at once, or parks it when the throttle or the worker says no. A parked check
// calls this method again from tick with the same arguments, and may be parked again. The outcome
// reaches the caller through then, which is not called if the session has gone by that time.
void AccountHandler::verifyPassword(Session& s, const UserRecord& user, const std::string& password,
                                    Checked then)
{
    const int64_t now = m_table.clock().monotonicMs();
    s.jobRunning = true;
    if (!m_throttle.mayStart(user.id, s.address.ip, now) || m_worker.busy()) {
        // Logged once per session, however many times the check is parked again.
        if (!s.toldWaiting)
            m_table.log(s, "password check waits: too many wrong passwords or checks");
        s.toldWaiting = true;
        s.waitingCheck = [this, user, password, then](Session& again) {
            verifyPassword(again, user, password, then);
        };
        m_waitingChecks.push_back({s.address, s.serial, user.id});
        return;
    }
    m_throttle.started(user.id, s.address.ip, now);
    // Shared by both callbacks: the job writes the result, the completion reads it. The job
    // touches nothing of the session, which may vanish while the hash is computed.
    auto right = std::make_shared<bool>(false);
    const Address from = s.address;
    const uint64_t serial = s.serial;
    m_worker.submit(
        [right, hash = user.passwordHash, password] { *right = checkPassword(hash, password); },
        [this, from, serial, right, user, then] {
            // Comes before the session test, so a guess is counted even when the player left
            // without waiting for the answer.
            m_throttle.finished(user.id, from.ip, *right, m_table.clock().monotonicMs());
            Session* again = m_table.stillThere(from, serial);
            if (!again)
                return;
            again->jobRunning = false;
            then(*again, user, *right);
            m_out.saveChanged();
        });
}

// The caller sets the state afterwards. User id 0 stands for a player without an account. With
// minVersion 5 and latestVersion 7, version 4 is told it is outdated, 6 is told of a new version
// and 7 hears nothing.
void AccountHandler::welcomed(Session& s, int32_t userId, const std::string& name)
{
    s.userId = userId;
    s.userName = name;
    m_out.send(s, welcome(userId));
    m_table.log(s, "welcome user " + std::to_string(userId));
    if (s.clientVersion < m_table.config().latestVersion) {
        const bool outdated = s.clientVersion < m_table.config().minVersion;
        m_out.send(s, newVersion(!outdated, m_table.config().webBase() + "download/"));
        m_table.log(s, outdated ? "told the player it is outdated"
                                : "told the player of a new version");
    }
}

void AccountHandler::refuse(Session& s, RegistrationReason reason)
{
    // Indexed by the numeric value of the reason, so texts and enum must keep the same order and a
    // new reason needs its text here.
    static const char* const names[] = {"name taken", "bad characters", "already registered",
                                        "not your password", "nobody by that name"};
    m_out.send(s, registrationError(reason));
    m_table.log(s, std::string("account refused: ") + names[static_cast<int>(reason)]);
    s.state = Session::State::Closed;
}

void AccountHandler::accountReady(Session& s, bool created, int32_t userId, const std::string& name)
{
    s.userId = userId;
    s.userName = name;
    s.state = Session::State::Listening;
    m_out.send(s, accountAccepted(created, userId));
    m_table.log(s, created ? "registered as user " + std::to_string(userId)
                           : "logged in as user " + std::to_string(userId));
    m_stations.sendStations(s);
}

void AccountHandler::onRegister(Session& s, std::span<const uint8_t> payload)
{
    std::optional<RegisterRequest> r = parseRegister(payload);
    if (!r) {
        m_table.log(s, "malformed registration; ignored");
        return;
    }
    s.userName = r->userName;
    if (s.state != Session::State::NeedAccount) {
        refuse(s, RegistrationReason::AlreadyRegistered);
        return;
    }
    // Sizes are in bytes: a name of 31 passes and one of 32 is refused. Name and password must not
    // be empty; the other fields may be.
    const bool fits = !r->userName.empty() && r->userName.size() <= kMaxUserName &&
                      !r->password.empty() && r->password.size() <= kMaxPassword &&
                      r->email.size() <= kMaxEmail && r->zip.size() <= kMaxZip &&
                      r->speed.size() <= kMaxChoice && r->age.size() <= kMaxChoice &&
                      r->music.size() <= kMaxChoice;
    // The extra newline test covers the name and password only; email and zip go by
    // allowedFormText alone.
    const bool clean =
        allowedFormText(r->userName) && allowedFormText(r->password) && allowedFormText(r->email) &&
        allowedFormText(r->zip) && printableText(r->speed, false) && printableText(r->age, false) &&
        printableText(r->music, false) && r->userName.find('\n') == std::string::npos &&
        r->password.find('\n') == std::string::npos;
    if (!fits || !clean) {
        refuse(s, RegistrationReason::BadCharacters);
        return;
    }
    m_store.storeRead<UserRecord>(
        s, [name = r->userName](Store& st) { return st.userByName(name); },
        [this, req = *r](Session& s, Fetched<UserRecord>& existing) {
            if (existing.failed()) {
                storeCannotAnswer(s, "registration");
                return;
            }
            // Set here because createAccount does not set it itself; it stays set while the
            // registration is parked and is cleared when hashing is done.
            s.jobRunning = true;
            if (existing) {
                // The same name and password again is a player that forgot it
                // registered. That answer tells whether a password is right, so it
                // waits like a login.
                verifyPassword(s, *existing, req.password,
                               [this](Session& again, const UserRecord&, bool same) {
                                   refuse(again, same ? RegistrationReason::AlreadyRegistered
                                                      : RegistrationReason::NameTaken);
                               });
                return;
            }
            createAccount(s, req);
        });
}

void AccountHandler::createAccount(Session& s, const RegisterRequest& r)
{
    const int64_t now = m_table.clock().monotonicMs();
    // New accounts from one address wait longer and longer, and only one new
    // password is hashed at a time: the other hashing threads stay for logins.
    if (!m_registrations.mayStart(s.address.ip, now) || m_accountsHashing > 0 || m_worker.busy()) {
        if (!s.toldWaiting)
            m_table.log(
                s, "registration waits: too many new accounts from this address, or hashing busy");
        s.toldWaiting = true;
        s.waitingCheck = [this, r](Session& again) { createAccount(again, r); };
        m_waitingChecks.push_back({s.address, s.serial, 0});
        return;
    }
    m_registrations.started(s.address.ip, now);
    ++m_accountsHashing;
    const Address from = s.address;
    const uint64_t serial = s.serial;
    auto user = std::make_shared<NewUser>();
    user->name = r.userName;
    user->email = r.email;
    user->speed = r.speed;
    user->age = r.age;
    user->music = r.music;
    user->zip = r.zip;
    user->male = r.male;
    user->mailings = r.mailings;
    m_worker.submit(
        [user, pw = r.password, cost = m_table.config().hashCost] {
            user->passwordHash = hashPassword(pw, cost);
        },
        [this, from, serial, user] {
            // Must come before the session test: if a player that left kept the count at 1, no
            // further account could be hashed.
            --m_accountsHashing;
            Session* again = m_table.stillThere(from, serial);
            if (!again)
                return;
            again->jobRunning = false;
            if (user->passwordHash.empty()) {
                m_table.log(*again, "password hashing failed");
                m_out.send(*again, serverText(TextKind::Notice,
                                              "The service could not register you just now. "
                                              "Please try again later."));
                again->state = Session::State::Closed;
                m_out.saveChanged();
                return;
            }
            m_store.storeRead<int32_t>(
                *again, [user](Store& st) { return st.createUser(*user); },
                [this, user](Session& again, Fetched<int32_t>& id) {
                    if (id.failed()) {
                        storeCannotAnswer(again, "registration");
                        return;
                    }
                    // The name was free at the first lookup, but another registration may have
                    // taken it while this password was hashed.
                    if (!id) {
                        refuse(again, RegistrationReason::NameTaken);
                        return;
                    }
                    accountReady(again, true, *id, user->name);
                });
            m_out.saveChanged();
        });
}

void AccountHandler::onExistingAccount(Session& s, std::span<const uint8_t> payload)
{
    std::optional<ExistingAccountRequest> r = parseExistingAccount(payload);
    if (!r) {
        m_table.log(s, "malformed account login; ignored");
        return;
    }
    s.userName = r->userName;
    if (s.state != Session::State::NeedAccount) {
        refuse(s, RegistrationReason::AlreadyRegistered);
        return;
    }
    // Registration accepts no name this long, so the store is not asked.
    if (r->userName.size() > kMaxUserName) {
        refuse(s, RegistrationReason::NobodyByThatName);
        return;
    }
    m_store.storeRead<UserRecord>(
        s, [name = r->userName](Store& st) { return st.userByName(name); },
        [this, password = r->password](Session& s, Fetched<UserRecord>& user) {
            if (user.failed()) {
                storeCannotAnswer(s, "account login");
                return;
            }
            if (!user) {
                refuse(s, RegistrationReason::NobodyByThatName);
                return;
            }
            verifyPassword(s, *user, password,
                           [this](Session& again, const UserRecord& u, bool right) {
                               if (right)
                                   accountReady(again, false, u.id, u.name);
                               else
                                   refuse(again, RegistrationReason::NotYourPassword);
                           });
        });
}

void AccountHandler::tick(int64_t now)
{
    // Held-back password checks whose wait is over start now: those of accounts
    // with the fewest wrong passwords from their address first, so that a
    // guesser's queue of attempts does not keep an account's owner waiting, and
    // new accounts last; otherwise in the order they came.
    std::vector<WaitingJob> waiting;
    // Swapped out because a check that still may not start adds itself to m_waitingChecks again;
    // it then waits for the next tick instead of growing the list being walked.
    waiting.swap(m_waitingChecks);
    const auto order = [this](const WaitingJob& j) {
        return j.account == 0 ? INT32_MAX : m_throttle.wrongFor(j.account, j.address.ip);
    };
    // Waiting jobs with 2 wrong, 0 wrong, a new account and 0 wrong run as 0, 0, 2, new account,
    // the two zeros in order of arrival.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [&](const WaitingJob& a, const WaitingJob& b) { return order(a) < order(b); });
    for (const WaitingJob& job : waiting) {
        Session* s = m_table.stillThere(job.address, job.serial);
        if (!s || !s->waitingCheck)
            continue;
        // Moved out and cleared before the call, since the check may park itself again in the same
        // field; clearing afterwards would lose it.
        auto check = std::move(s->waitingCheck);
        s->waitingCheck = nullptr;
        check(*s);
    }
    if (now - m_lastPruneMs > 60000) {
        m_lastPruneMs = now;
        m_throttle.prune(now);
        m_registrations.prune(now);
        // makeRoomAt clears old entries only when an address is full, and stops at its first
        // match, so the rest are removed here.
        std::erase_if(m_wrongPasswordSessions,
                      [this](const auto& e) { return !m_table.stillThere(e.first, e.second); });
    }
}

} // namespace velkari::server
