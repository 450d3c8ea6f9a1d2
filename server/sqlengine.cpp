/*
 * Runs the store's SQL on SQLite or PostgreSQL behind one pair of interfaces. SqlEngine::open()
 * picks the database by the target's prefix and returns an engine that owns the connection; the
 * statements it makes borrow that connection, so they must be destroyed before it. A statement is
 * bound in placeholder order, stepped until step() answers false, then asked through failed()
 * whether that was the end or an error. SQLite works out rows as they are stepped, while
 * PostgreSQL delivers the whole result on the first step().
 */
#include "sqlengine.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace velkari::server {

namespace {

// ---- SQLite ----

class SqliteStatement final : public SqlStatement
{
public:
    SqliteStatement(sqlite3* db, const std::string& sql)
    {
        // SQL that does not compile throws here, whereas a PostgresStatement shows the same
        // mistake only through failed() after step().
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    SqlStatement& bind(int64_t v) override
    {
        sqlite3_bind_int64(m_stmt, ++m_index, v);
        return *this;
    }
    SqlStatement& bind(const std::string& v) override
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may be gone by the time step() runs.
        // Parameters count from 1, hence the increment before use.
        sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    bool step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_failed = true;
        return false;
    }
    bool failed() const override { return m_failed; }
    int64_t integer(int col) override { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col) override
    {
        // A NULL column gives a null pointer and becomes an empty string. The length is asked for
        // after the text, because fetching the text may convert the value and change its size.
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_index = 0;
    bool m_failed = false;
};

class SqliteEngine final : public SqlEngine
{
public:
    explicit SqliteEngine(sqlite3* db) : m_db(db) {}
    // sqlite3_close refuses to close while a statement is not finalized.
    ~SqliteEngine() override { sqlite3_close(m_db); }
    Kind kind() const override { return Kind::Sqlite; }
    std::unique_ptr<SqlStatement> statement(const std::string& sql) override
    {
        return std::make_unique<SqliteStatement>(m_db, sql);
    }
    void exec(const std::string& sql) override
    {
        char* message = nullptr;
        // SQLite allocates the message, so it is copied and freed before the throw. Statements
        // ahead of the failing one stay applied unless the caller opened a transaction.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

private:
    sqlite3* m_db;
};

// ---- PostgreSQL ----

// Runs on the first step() with every parameter bound, then hands out the rows.
class PostgresStatement final : public SqlStatement
{
public:
    PostgresStatement(PGconn* conn, std::string sql) : m_conn(conn), m_sql(std::move(sql)) {}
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
            // Set before the call so that a failed statement is not sent again: later steps find
            // m_rows at 0 and answer false.
            m_ran = true;
            std::vector<const char*> values;
            std::vector<int> lengths;
            for (const std::string& p : m_params) {
                values.push_back(p.c_str());
                lengths.push_back(static_cast<int>(p.size()));
            }
            // With no types given, the server infers each from its place in the SQL, so 42 can
            // travel as "42". The last argument asks for text results, which integer() parses.
            m_result = PQexecParams(m_conn, m_sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), lengths.data(), nullptr, 0);
            const ExecStatusType status = PQresultStatus(m_result);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                m_failed = true;
                return false;
            }
            // A command without rows has zero tuples, so the first step() answers false with
            // failed() still false. With two rows m_row goes 0, 1, then 2, which ends the loop.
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
    PGconn* m_conn;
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
    explicit PostgresEngine(PGconn* conn) : m_conn(conn) {}
    ~PostgresEngine() override { PQfinish(m_conn); }
    Kind kind() const override { return Kind::Postgres; }
    std::unique_ptr<SqlStatement> statement(const std::string& sql) override
    {
        reconnectIfLost();
        return std::make_unique<PostgresStatement>(m_conn, numberedPlaceholders(sql));
    }
    void exec(const std::string& sql) override
    {
        reconnectIfLost();
        PGresult* r = PQexec(m_conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        // Copied before PQclear frees it. Without a result object the text is empty, and the
        // connection's own message is used instead.
        const std::string message = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(message.empty() ? PQerrorMessage(m_conn) : message);
    }

private:
    // A database that restarted: the next statement finds a fresh connection.
    void reconnectIfLost()
    {
        // A reset starts a new session: a transaction or advisory lock held by the old one does
        // not carry over.
        if (PQstatus(m_conn) == CONNECTION_BAD)
            PQreset(m_conn);
    }

    PGconn* m_conn;
};

} // namespace

bool SqlEngine::isPostgresTarget(std::string_view target)
{
    // rfind from position 0 tests the prefix only, so a file named "postgres.db" still opens as
    // SQLite.
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SqlEngine> SqlEngine::open(const std::string& target, std::string& error)
{
    if (isPostgresTarget(target)) {
        PGconn* conn = PQconnectdb(target.c_str());
        if (!conn) {
            error = "out of memory";
            return nullptr;
        }
        // A failed connection is still an object that must be finished, and its message has to be
        // copied first. Trailing newlines are trimmed so the error fits on one line.
        if (PQstatus(conn) != CONNECTION_OK) {
            error = PQerrorMessage(conn);
            while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
                error.pop_back();
            PQfinish(conn);
            return nullptr;
        }
        // Notices (an index that exists already, say) are not the log's business.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        return std::make_unique<PostgresEngine>(conn);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even on failure; it carries the message and still has
        // to be closed.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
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
