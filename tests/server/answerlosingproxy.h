#pragma once
// Between a store and the test PostgreSQL cluster, on a Unix socket of its own:
// passes everything through, except that once armed it lets the next COMMIT reach
// the database, waits for the database's answer and drops it with the connection.
// The commit is done; the store never hears so (a primary lost at that moment).

#include "storetargets.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkari::server::test {

class AnswerLosingProxy
{
public:
    // Listens in dir under the name libpq looks for.
    explicit AnswerLosingProxy(const std::filesystem::path& dir) : m_dir(dir)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un at = address(m_dir.string());
        if (bind(m_listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
            listen(m_listener, 16) != 0)
            return;
        m_accepting = std::thread([this] { accept(); });
    }
    ~AnswerLosingProxy()
    {
        m_stop = true;
        if (m_accepting.joinable())
            m_accepting.join();
        for (std::thread& t : m_pumps)
            t.join();
        close(m_listener);
    }
    AnswerLosingProxy(const AnswerLosingProxy&) = delete;
    AnswerLosingProxy& operator=(const AnswerLosingProxy&) = delete;

    // The database's address through the proxy.
    std::string url(const PostgresDatabase& database) const
    {
        std::string u = database.url();
        const std::size_t host = u.find("host=") + 5;
        const std::size_t end = u.find('&', host);
        return u.replace(host, end == std::string::npos ? std::string::npos : end - host,
                         m_dir.string());
    }
    void loseNextCommitAnswer() { m_armed = true; }
    int answersLost() const { return m_lost; }

private:
    static sockaddr_un address(const std::string& dir)
    {
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string path = dir + "/.s.PGSQL.5432";
        std::strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
        return at;
    }
    static std::string clusterDir()
    {
        const std::string base = postgresCluster();
        const std::size_t host = base.find("host=") + 5;
        return base.substr(host, base.find('&', host) - host);
    }
    void accept()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (poll(&p, 1, 20) != 1)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            const int server = socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un at = address(clusterDir());
            if (client < 0 || connect(server, reinterpret_cast<const sockaddr*>(&at), sizeof at)) {
                close(client);
                close(server);
                continue;
            }
            m_pumps.emplace_back([this, client, server] { pump(client, server); });
        }
    }
    void pump(int client, int server)
    {
        bool cutting = false; // a COMMIT went through: its answer is dropped
        std::vector<char> buffer(65536);
        while (!m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0)
                continue;
            if (p[0].revents) {
                const ssize_t n = read(client, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                const std::string_view seen(buffer.data(), static_cast<std::size_t>(n));
                if (m_armed && seen.find("COMMIT") != std::string_view::npos) {
                    m_armed = false;
                    cutting = true;
                }
                if (write(server, buffer.data(), static_cast<std::size_t>(n)) != n)
                    break;
            }
            if (p[1].revents) {
                const ssize_t n = read(server, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                if (cutting) {
                    ++m_lost;
                    break;
                }
                if (write(client, buffer.data(), static_cast<std::size_t>(n)) != n)
                    break;
            }
        }
        close(client);
        close(server);
    }

    std::filesystem::path m_dir;
    int m_listener = -1;
    std::atomic<bool> m_stop{false}, m_armed{false};
    std::atomic<int> m_lost{0};
    std::thread m_accepting;
    std::vector<std::thread> m_pumps; // touched by the accepting thread only, joined after it
};

} // namespace velkari::server::test
