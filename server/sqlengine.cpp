#include "sqlengine.h"

#include "pgconnect.h"

#include <chrono>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <vector>

namespace velkari::server {

namespace {

// ---- SQLite ----

class SqliteStatement final : public SqlStatement
{
public:
    SqliteStatement(sqlite3* db, const std::string& sql, std::string& lastError)
        : m_lastError(lastError)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) {
            m_lastError = sqlite3_errmsg(db);
            m_failed = true;
        }
        m_db = db;
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    SqlStatement& bind(int64_t v) override
    {
        sqlite3_bind_int64(m_stmt, ++m_index, v);
        return *this;
    }
    SqlStatement& bind(const std::string& v) override
    {
        sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    bool step() override
    {
        if (m_failed)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            m_failed = true;
            m_lastError = sqlite3_errmsg(m_db);
        }
        return false;
    }
    bool failed() const override { return m_failed; }
    int64_t integer(int col) override { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) override
    {
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::string& m_lastError;
    int m_index = 0;
    bool m_failed = false;
};

class SqliteEngine final : public SqlEngine
{
public:
    explicit SqliteEngine(sqlite3* db) : m_db(db) {}
    ~SqliteEngine() override { sqlite3_close(m_db); }
    Kind kind() const override { return Kind::Sqlite; }
    std::unique_ptr<SqlStatement> statement(const std::string& sql) override
    {
        return std::make_unique<SqliteStatement>(m_db, sql, m_lastError);
    }
    bool exec(const std::string& sql) override
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        m_lastError = message ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        return false;
    }
    std::string lastError() const override { return m_lastError; }
    // A file does not go away between statements.
    bool connectionLost() const override { return false; }
    bool reconnect() override { return true; }

private:
    sqlite3* m_db;
    std::string m_lastError;
};

// ---- PostgreSQL ----

// One libpq connection, each statement sent without blocking and waited for no
// longer than the limit: a database that hangs is cancelled and the connection
// given up, so that the next statement starts on a new one.
class PostgresConnection
{
public:
    PostgresConnection(PGconn* conn, SqlLimits limits) : m_conn(conn), m_limits(limits)
    {
        listen();
    }
    ~PostgresConnection() { PQfinish(m_conn); }

    // The results of one command string, or null with the message in lastError.
    // Several statements in one text give several results; all must succeed.
    PGresult* run(const std::string& sql, const std::vector<std::string>* params)
    {
        healIfClosed();
        if (m_lost) {
            m_lastError = "the connection to the database is lost";
            return nullptr;
        }
        int sent = 0;
        if (params) {
            std::vector<const char*> values;
            std::vector<int> lengths;
            for (const std::string& p : *params) {
                values.push_back(p.c_str());
                lengths.push_back(static_cast<int>(p.size()));
            }
            sent = PQsendQueryParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), lengths.data(), nullptr, 0);
        } else {
            sent = PQsendQuery(m_conn, sql.c_str());
        }
        if (!sent)
            return failure();
        if (!waitForResults())
            return nullptr;
        PGresult* last = nullptr;
        std::string error;
        while (PGresult* r = PQgetResult(m_conn)) {
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && error.empty())
                error = pgMessage(PQresultErrorMessage(r));
            PQclear(last);
            last = r;
        }
        if (PQstatus(m_conn) == CONNECTION_BAD)
            m_lost = true;
        if (!error.empty() || !last) {
            PQclear(last);
            m_lastError = error.empty() ? pgMessage(PQerrorMessage(m_conn)) : error;
            return nullptr;
        }
        return last;
    }

    const std::string& lastError() const { return m_lastError; }
    bool lost() const { return m_lost || PQstatus(m_conn) == CONNECTION_BAD; }
    bool reconnect()
    {
        m_farewell = false;
        std::string why;
        PGconn* fresh = reconnectFirstAnswering(m_conn, why);
        m_lost = !fresh;
        if (m_lost) {
            m_lastError = why;
            return false;
        }
        PQfinish(m_conn);
        m_conn = fresh;
        listen();
        return true;
    }

private:
    // Notices (an index that exists already, say) are not the log's business; a
    // server's farewell (FATAL while idle) means the connection is finished.
    void listen()
    {
        PQsetNoticeReceiver(
            m_conn,
            [](void* self, const PGresult* notice) {
                const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
                if (severity && (std::string_view(severity) == "FATAL" ||
                                 std::string_view(severity) == "PANIC"))
                    static_cast<PostgresConnection*>(self)->m_farewell = true;
            },
            this);
    }

    // A restarted database closes its idle connections: what it said meanwhile
    // waits in the socket. Reading it now finds the closed connection before a
    // statement is lost on it.
    void healIfClosed()
    {
        if (!m_lost && PQstatus(m_conn) == CONNECTION_OK) {
            for (int i = 0; i < 2 && PQstatus(m_conn) == CONNECTION_OK; ++i)
                PQconsumeInput(m_conn);
            // Parses what came: a farewell reaches the notice receiver.
            if (PQstatus(m_conn) == CONNECTION_OK && !PQisBusy(m_conn))
                while (PGresult* stray = PQgetResult(m_conn))
                    PQclear(stray);
        }
        if (m_lost || m_farewell || PQstatus(m_conn) != CONNECTION_OK)
            reconnect();
    }

    bool waitForResults()
    {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(m_limits.statementTimeoutMs);
        while (PQflush(m_conn) == 1 || PQisBusy(m_conn)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                giveUp("the database did not answer within " +
                       std::to_string(m_limits.statementTimeoutMs) + " ms");
                return false;
            }
            pollfd p{PQsocket(m_conn), POLLIN, 0};
            if (PQflush(m_conn) == 1)
                p.events |= POLLOUT;
            if (p.fd < 0 || ::poll(&p, 1, static_cast<int>(left)) < 0 ||
                (p.revents & POLLIN && !PQconsumeInput(m_conn))) {
                failure();
                return false;
            }
        }
        return true;
    }

    // The statement may still run on the server: ask it to stop, and leave the
    // connection, whose state is no longer known.
    void giveUp(const std::string& why)
    {
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char ignored[256];
            PQcancel(cancel, ignored, sizeof ignored);
            PQfreeCancel(cancel);
        }
        m_lost = true;
        m_lastError = why;
    }

    PGresult* failure()
    {
        m_lastError = pgMessage(PQerrorMessage(m_conn));
        if (PQstatus(m_conn) == CONNECTION_BAD)
            m_lost = true;
        return nullptr;
    }

    PGconn* m_conn;
    SqlLimits m_limits;
    bool m_lost = false;
    bool m_farewell = false;
    std::string m_lastError;
};

// Runs on the first step() with every parameter bound, then hands out the rows.
class PostgresStatement final : public SqlStatement
{
public:
    PostgresStatement(PostgresConnection& conn, std::string sql)
        : m_conn(conn), m_sql(std::move(sql))
    {
    }
    ~PostgresStatement() override { PQclear(m_result); }

    SqlStatement& bind(int64_t v) override
    {
        m_params.push_back(std::to_string(v));
        return *this;
    }
    SqlStatement& bind(const std::string& v) override
    {
        m_params.push_back(v);
        return *this;
    }
    bool step() override
    {
        if (!m_ran) {
            m_ran = true;
            m_result = m_conn.run(m_sql, &m_params);
            if (!m_result) {
                m_failed = true;
                return false;
            }
            m_rows = PQntuples(m_result);
            m_row = -1;
        }
        return ++m_row < m_rows;
    }
    bool failed() const override { return m_failed; }
    int64_t integer(int col) override
    {
        if (m_row < 0 || m_row >= m_rows || PQgetisnull(m_result, m_row, col))
            return 0;
        return std::strtoll(PQgetvalue(m_result, m_row, col), nullptr, 10);
    }
    std::string text(int col) override
    {
        if (m_row < 0 || m_row >= m_rows || PQgetisnull(m_result, m_row, col))
            return {};
        return std::string(PQgetvalue(m_result, m_row, col),
                           static_cast<std::size_t>(PQgetlength(m_result, m_row, col)));
    }

private:
    PostgresConnection& m_conn;
    std::string m_sql;
    std::vector<std::string> m_params;
    PGresult* m_result = nullptr;
    bool m_ran = false;
    bool m_failed = false;
    int m_rows = 0;
    int m_row = -1;
};

class PostgresEngine final : public SqlEngine
{
public:
    PostgresEngine(PGconn* conn, SqlLimits limits) : m_conn(conn, limits) {}
    Kind kind() const override { return Kind::Postgres; }
    std::unique_ptr<SqlStatement> statement(const std::string& sql) override
    {
        return std::make_unique<PostgresStatement>(m_conn, numberedPlaceholders(sql));
    }
    bool exec(const std::string& sql) override
    {
        PGresult* r = m_conn.run(sql, nullptr);
        PQclear(r);
        return r != nullptr;
    }
    std::string lastError() const override { return m_conn.lastError(); }
    bool connectionLost() const override { return m_conn.lost(); }
    bool reconnect() override { return m_conn.reconnect(); }

private:
    PostgresConnection m_conn;
};

PGconn* connectPostgres(const std::string& target, SqlLimits limits)
{
    // Defaults first: what the address itself sets wins. Keep-alives find a
    // network that died under an idle connection.
    const std::string timeout = std::to_string(limits.connectTimeoutSeconds);
    const char* keys[] = {"connect_timeout",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "dbname",
                          nullptr};
    const char* values[] = {timeout.c_str(), "1", "30", "10", "3", target.c_str(), nullptr};
    return PQconnectdbParams(keys, values, 1);
}

} // namespace

bool SqlEngine::isPostgresTarget(std::string_view target)
{
    // rfind from position 0 tests the prefix only, so a file named "postgres.db" still opens as
    // SQLite.
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SqlEngine> SqlEngine::open(const std::string& target, std::string& error,
                                           SqlLimits limits)
{
    if (isPostgresTarget(target)) {
        PGconn* conn = connectPostgres(target, limits);
        if (!conn) {
            error = "out of memory";
            return nullptr;
        }
        if (PQstatus(conn) != CONNECTION_OK) {
            error = pgMessage(PQerrorMessage(conn));
            PQfinish(conn);
            return nullptr;
        }
        return std::make_unique<PostgresEngine>(conn, limits);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // Another connection writing (the store has several) is waited for, briefly.
    sqlite3_busy_timeout(db, limits.statementTimeoutMs);
    return std::make_unique<SqliteEngine>(db);
}

std::string redactedTarget(std::string_view target)
{
    std::string out(target);
    if (!SqlEngine::isPostgresTarget(target))
        return out;
    const std::size_t start = out.find("://") + 3;
    const std::size_t at = out.find('@', start);
    const std::size_t slash = out.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        const std::size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at)
            out.replace(colon + 1, at - colon - 1, "***");
    }
    for (std::size_t p = out.find("password="); p != std::string::npos;
         p = out.find("password=", p + 1)) {
        const std::size_t value = p + std::string("password=").size();
        const std::size_t end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

// Copies the text while tracking the open quote: "a = ? AND b = '?'" becomes "a = $1 AND b = '?'".
// A doubled quote closes and reopens the literal, which leaves the state right.
std::string numberedPlaceholders(std::string_view sql)
{
    std::string out;
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace velkari::server
