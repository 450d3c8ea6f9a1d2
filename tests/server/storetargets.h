#pragma once
// Where a store test keeps its store: a SQLite file in its folder, or a fresh
// database of its own on the throw-away PostgreSQL cluster scripts/test-services
// starts (VELKARI_TEST_POSTGRES), dropped again at the end.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace velkari::server::test {

inline const char* postgresCluster()
{
    return std::getenv("VELKARI_TEST_POSTGRES");
}

class PostgresDatabase
{
public:
    PostgresDatabase()
    {
        static std::atomic<int> serial{0};
        m_name = "velkari_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        run("CREATE DATABASE " + m_name);
    }
    ~PostgresDatabase() { run("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)"); }
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    // The cluster's address with this database in place of the first one.
    std::string url() const
    {
        std::string base = postgresCluster();
        const std::size_t slash = base.find('/', std::string("postgresql://").size());
        const std::size_t query = base.find('?');
        return base.substr(0, slash + 1) + m_name + base.substr(query);
    }

    // What a database restart does to the store's connections: each is closed by
    // the server while it sits idle.
    void closeConnections() const
    {
        PGconn* c = PQconnectdb(postgresCluster());
        const std::string mine = "FROM pg_stat_activity WHERE datname = '" + m_name + "'";
        PQclear(PQexec(c, ("SELECT pg_terminate_backend(pid) " + mine).c_str()));
        // Gone, as after a restart, before the store is called again.
        for (int i = 0; i < 500; ++i) {
            PGresult* r = PQexec(c, ("SELECT COUNT(*) " + mine).c_str());
            const bool gone = PQntuples(r) == 1 && std::string(PQgetvalue(r, 0, 0)) == "0";
            PQclear(r);
            if (gone)
                break;
            usleep(10000);
        }
        PQfinish(c);
    }
    // An outage: connections are refused (and those there closed) until back().
    void refuseConnections() const
    {
        run("ALTER DATABASE " + m_name + " ALLOW_CONNECTIONS false");
        closeConnections();
    }
    void back() const { run("ALTER DATABASE " + m_name + " ALLOW_CONNECTIONS true"); }
    // The database gone for good: the store cannot answer any more.
    void remove() const { run("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)"); }

private:
    // Names made above from digits only, so the text is safe to run.
    static void run(const std::string& sql)
    {
        PGconn* c = PQconnectdb(postgresCluster());
        PQclear(PQexec(c, sql.c_str()));
        PQfinish(c);
    }
    std::string m_name;
};

// Where a test of both engines keeps its store: for "postgresql" a fresh
// database of the test cluster (in database; empty when there is no cluster:
// the test skips), otherwise a SQLite file in dir.
inline std::string engineTarget(const std::string& engine, const std::filesystem::path& dir,
                                std::unique_ptr<PostgresDatabase>& database)
{
    if (engine != "postgresql")
        return (dir / "store.db").string();
    if (!postgresCluster())
        return {};
    database = std::make_unique<PostgresDatabase>();
    return database->url();
}

} // namespace velkari::server::test
