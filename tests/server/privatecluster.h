#pragma once
// A PostgreSQL cluster of a test's own, for the settings a test may not change on
// the shared cluster (server-wide ones, such as the synchronous standbys): made
// with initdb in a temporary folder, reached by its socket there only, and gone
// at the end. As root it runs as the postgres user, as it must.

#include "support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <string>
#include <unistd.h>

namespace velkari::server::test {

class PrivateCluster
{
public:
    PrivateCluster()
    {
        const std::string bin = serverBinaries();
        if (bin.empty())
            return;
        m_data = m_dir.file("data");
        m_run = m_dir.file("run");
        std::filesystem::create_directories(m_run);
        std::string asPostgres;
        if (geteuid() == 0) {
            asPostgres = "runuser -u postgres -- ";
            if (std::system(("chown -R postgres " + m_dir.path()).c_str()) != 0)
                return;
        }
        const std::string initdb = asPostgres + bin +
                                   "/initdb --no-sync --auth=trust -U velkari -D " + m_data +
                                   " >/dev/null 2>&1";
        const std::string start = asPostgres + bin + "/pg_ctl -w -D " + m_data + " -l " + m_run +
                                  "/log -o \"-c listen_addresses='' -c unix_socket_directories='" +
                                  m_run + "' -c fsync=off\" start >/dev/null 2>&1";
        if (std::system(initdb.c_str()) != 0 || std::system(start.c_str()) != 0)
            return;
        m_stop = asPostgres + bin + "/pg_ctl -D " + m_data + " -m immediate stop >/dev/null 2>&1";
    }
    ~PrivateCluster()
    {
        if (!m_stop.empty()) [[maybe_unused]]
            int rc = std::system(m_stop.c_str());
    }
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    bool running() const { return !m_stop.empty(); }
    std::string url() const { return "postgresql:///postgres?host=" + m_run + "&user=velkari"; }

    // A server-wide setting, in force for every connection once this returns.
    bool set(const std::string& name, const std::string& value) const
    {
        PGconn* c = PQconnectdb(url().c_str());
        bool ok = PQstatus(c) == CONNECTION_OK &&
                  exec(c, "ALTER SYSTEM SET " + name + " = '" + value + "'") &&
                  exec(c, "SELECT pg_reload_conf()");
        PQfinish(c);
        // The server reads the file again in a moment; new connections see it then.
        for (int i = 0; ok && i < 500; ++i) {
            PGconn* fresh = PQconnectdb(url().c_str());
            const bool seen = value == shown(fresh, name);
            PQfinish(fresh);
            if (seen)
                return true;
            usleep(10000);
        }
        return false;
    }

private:
    static std::string serverBinaries()
    {
        std::string newest;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin/initdb"))
                newest = std::max(newest, (e.path() / "bin").string());
        return newest;
    }
    static bool exec(PGconn* c, const std::string& sql)
    {
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok =
            PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    }
    static std::string shown(PGconn* c, const std::string& name)
    {
        PGresult* r = PQexec(c, ("SELECT current_setting('" + name + "')").c_str());
        std::string v = PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }

    velkari::test::TempDir m_dir;
    std::string m_data, m_run, m_stop;
};

} // namespace velkari::server::test
