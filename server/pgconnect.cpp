/*
 * Opens a PostgreSQL connection by racing every host of a list through libpq's non-blocking calls
 * and keeping the first that completes. Both public functions turn their input, an address or an
 * existing connection, into a plain map of options, and connectAll does the rest. It blocks its
 * caller until a host wins, none is left or connect_timeout runs out. The returned connection
 * belongs to the caller, who must test the pointer: error may hold a losing host's message even on
 * success.
 */
#include "pgconnect.h"

#include <chrono>
#include <cstdlib>
#include <libpq-fe.h>
#include <map>
#include <poll.h>
#include <vector>

namespace velkari::server {

namespace {

using Options = std::map<std::string, std::string>;

std::vector<std::string> split(const std::string& list)
{
    // Starts with one empty entry, so an empty list has size 1 and "a,,b" gives three entries.
    // Empty places must stay, because connectAll pairs hosts, addresses and ports by index.
    std::vector<std::string> out(1);
    for (char c : list) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Keywords and values as libpq takes them, null-terminated, pointing into options.
std::pair<std::vector<const char*>, std::vector<const char*>> arrays(const Options& options)
{
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : options) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return {keys, values};
}

PGconn* start(const Options& options)
{
    const auto [keys, values] = arrays(options);
    return PQconnectStartParams(keys.data(), values.data(), 0);
}

struct Attempt
{
    PGconn* conn = nullptr;
    // libpq wants a freshly started connection treated as waiting to write until PQconnectPoll
    // says otherwise.
    PostgresPollingStatusType waitingFor = PGRES_POLLING_WRITING;
};

PGconn* connectAll(const Options& options, std::string& error)
{
    const auto option = [&](const char* key) {
        auto it = options.find(key);
        return it == options.end() ? std::string() : it->second;
    };
    const std::vector<std::string> hosts = split(option("host"));
    const std::vector<std::string> addresses = split(option("hostaddr"));
    const std::vector<std::string> ports = split(option("port"));
    // With a single host there is nothing to race, so libpq's blocking connect is used and applies
    // connect_timeout itself.
    if (hosts.size() < 2 && addresses.size() < 2) {
        const auto [keys, values] = arrays(options);
        PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            error = conn ? pgMessage(PQerrorMessage(conn)) : "out of memory";
            PQfinish(conn);
            return nullptr;
        }
        return conn;
    }

    const std::size_t count = std::max(hosts.size(), addresses.size());
    std::vector<Attempt> attempts;
    // host=a,b with port=5432,5433 becomes two option sets, a with 5432 and b with 5433. A single
    // port stays in the copied options and so serves every host.
    for (std::size_t i = 0; i < count; ++i) {
        Options one = options;
        if (hosts.size() > 1)
            one["host"] = hosts[i];
        if (addresses.size() > 1)
            one["hostaddr"] = addresses[i];
        if (ports.size() > 1)
            one["port"] = i < ports.size() ? ports[i] : ports.back();
        PGconn* conn = start(one);
        if (!conn)
            continue;
        if (PQstatus(conn) == CONNECTION_BAD) {
            error = pgMessage(PQerrorMessage(conn));
            PQfinish(conn);
            continue;
        }
        attempts.push_back({conn});
    }
    // libpq's own reading of connect_timeout: none or 0 waits for ever, less
    // than 2 is 2.
    const int seconds = std::atoi(option("connect_timeout").c_str());
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(seconds > 0 ? std::max(seconds, 2) : 0);
    PGconn* winner = nullptr;
    while (!winner && !attempts.empty()) {
        // Rebuilt each round, since libpq may change sockets while it connects; fds[i] must
        // describe attempts[i].
        std::vector<pollfd> fds;
        for (const Attempt& a : attempts)
            fds.push_back(
                {PQsocket(a.conn),
                 static_cast<short>(a.waitingFor == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0});
        int wait = -1;
        if (seconds > 0) {
            // Measured anew each round, so that activity does not extend the deadline:
            // connect_timeout=1 counts as 2 s, and after 1.5 s poll gets about 500 ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                error = "timeout expired";
                break;
            }
            wait = static_cast<int>(left.count());
        }
        if (poll(fds.data(), fds.size(), wait) < 0)
            continue;
        // Runs backwards so that erasing entry i shifts only entries already handled, and lower
        // indexes still match fds. If two hosts finish in one round, the later in the list wins
        // and the other stays in attempts to be closed below.
        for (std::size_t i = attempts.size(); i-- > 0;) {
            if (fds[i].revents == 0)
                continue;
            Attempt& a = attempts[i];
            a.waitingFor = PQconnectPoll(a.conn);
            if (a.waitingFor == PGRES_POLLING_OK && !winner) {
                winner = a.conn;
                a.conn = nullptr;
            } else if (a.waitingFor == PGRES_POLLING_FAILED) {
                error = pgMessage(PQerrorMessage(a.conn));
                PQfinish(a.conn);
                a.conn = nullptr;
            }
            if (!a.conn)
                attempts.erase(attempts.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (Attempt& a : attempts)
        PQfinish(a.conn);
    return winner;
}

Options fromConninfo(PQconninfoOption* all)
{
    Options out;
    // Copied before the array, which this function owns, is freed. Unset and empty options are
    // left out.
    for (PQconninfoOption* o = all; o && o->keyword; ++o)
        if (o->val && *o->val)
            out[o->keyword] = o->val;
    PQconninfoFree(all);
    return out;
}

} // namespace

std::string pgMessage(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

PGconn* connectFirstAnswering(const std::string& target, std::string& error)
{
    char* why = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(target.c_str(), &why);
    if (!parsed) {
        error = pgMessage(why);
        PQfreemem(why);
        return nullptr;
    }
    return connectAll(fromConninfo(parsed), error);
}

PGconn* reconnectFirstAnswering(PGconn* old, std::string& error)
{
    // The old connection is only read; closing it stays with the caller.
    PQconninfoOption* options = PQconninfo(old);
    if (!options) {
        error = "out of memory";
        return nullptr;
    }
    return connectAll(fromConninfo(options), error);
}

} // namespace velkari::server
