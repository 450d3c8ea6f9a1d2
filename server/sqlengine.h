#pragma once
// The two databases the store runs on, behind one small statement interface:
// SQLite in a file (the embedded default) and PostgreSQL over libpq (several
// service instances sharing one store). Statements are written once with "?"
// placeholders; parameters are always bound, never spliced into the text.
// Nothing here throws: a failure is a false step() or exec(), with the database's
// message in error(). Neither class is thread-safe: the store serialises its calls.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velkari::server {

class SqlStatement
{
public:
    virtual ~SqlStatement() = default;
    virtual SqlStatement& bind(int64_t value) = 0;
    virtual SqlStatement& bind(const std::string& value) = 0;
    // True while a row is there; an error (a constraint, a lost connection, a text
    // that could not be prepared) answers false and sets failed().
    virtual bool step() = 0;
    virtual bool failed() const = 0;
    virtual int64_t integer(int column) = 0;
    virtual std::string text(int column) = 0;
};

// How long the database may keep a caller waiting. A hung or unreachable server
// costs one statement this long, never the whole service.
struct SqlLimits
{
    int connectTimeoutSeconds = 5;
    int statementTimeoutMs = 10000;
};

class SqlEngine
{
public:
    enum class Kind
    {
        Sqlite,
        Postgres
    };

    // "postgresql://..." or "postgres://..." (libpq's URI form) opens PostgreSQL;
    // anything else is a SQLite file. Null with a message on failure.
    static std::unique_ptr<SqlEngine> open(const std::string& target, std::string& error,
                                           SqlLimits limits = {});
    static bool isPostgresTarget(std::string_view target);

    virtual ~SqlEngine() = default;
    virtual Kind kind() const = 0;
    // Never null. A connection the database closed while it sat idle (a restart)
    // is noticed here and opened again before the statement goes out.
    virtual std::unique_ptr<SqlStatement> statement(const std::string& sql) = 0;
    // Statements without parameters, several separated by ";"; false on failure.
    [[nodiscard]] virtual bool exec(const std::string& sql) = 0;
    // The database's message about the last failure.
    virtual std::string lastError() const = 0;
    // After a failure: whether the connection itself is gone (the database went
    // away, the network broke, a statement ran out of time), so that the work may
    // be tried again on a new one. reconnect() opens it; false while the database
    // is still unreachable.
    virtual bool connectionLost() const = 0;
    virtual bool reconnect() = 0;
};

// The target as the log may show it: a password in a PostgreSQL address (user:pw@
// or password=...) becomes "***".
std::string redactedTarget(std::string_view target);

// "?" placeholders as PostgreSQL's "$1", "$2", ...; question marks inside quoted
// literals are left alone.
std::string numberedPlaceholders(std::string_view sql);

} // namespace velkari::server
