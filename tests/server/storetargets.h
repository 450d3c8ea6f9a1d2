#pragma once
// Where a store test keeps its store: a SQLite file in its folder, or a fresh
// database of its own on the throw-away PostgreSQL cluster scripts/test-services
// starts (VELKARI_TEST_POSTGRES), dropped again at the end.

#include <atomic>
#include <cstdlib>
#include <libpq-fe.h>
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

} // namespace velkari::server::test
