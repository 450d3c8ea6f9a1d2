/*
 * Makes throwaway certificates with shell commands, then answers HTTPS GETs from a path table on a
 * background thread. Certificates must exist before the server is constructed, and listening()
 * tells whether setup worked. After that, serve() fills the table that the request handler reads
 * under the same mutex, so answers can change while clients are connected.
 */
#include "support/https/loopbackhttps.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <httplib.h>
#include <map>
#include <mutex>
#include <thread>

namespace velkari::test {

bool makeTestCertificates(const std::filesystem::path& dir)
{
    const std::string d = dir.string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(dir / "ext") << "subjectAltName=IP:127.0.0.1\n";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes ";
    const std::string commands[] = {
        "openssl req -x509" + ec + "-keyout '" + d + "/ca.key' -out '" + d +
            "/ca.pem' -days 2 -subj '/CN=Velkari Test CA'",
        "openssl req" + ec + "-keyout '" + d + "/web.key' -out '" + d +
            "/web.csr' -subj '/CN=127.0.0.1'",
        "openssl x509 -req -in '" + d + "/web.csr' -CA '" + d + "/ca.pem' -CAkey '" + d +
            "/ca.key' -CAcreateserial -out '" + d + "/web.pem' -days 2 -extfile '" + d + "/ext'",
    };
    // Order matters: the last command signs web.csr with the authority's key, so both earlier ones
    // must have succeeded.
    for (const std::string& c : commands)
        if (std::system((c + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

struct LoopbackHttpsServer::Impl
{
    explicit Impl(const std::filesystem::path& certificates)
        : server((certificates / "web.pem").c_str(), (certificates / "web.key").c_str())
    {
    }

    httplib::SSLServer server;
    int port = -1;
    std::thread thread;
    std::mutex mutex;
    std::map<std::string, std::pair<std::string, std::string>> answers; // type, body
    std::atomic<int> requests{0};
};

LoopbackHttpsServer::LoopbackHttpsServer(const std::filesystem::path& certificates)
    : m(std::make_unique<Impl>(certificates))
{
    // With an unusable certificate or key, port stays -1 and no thread starts, so listening() is
    // false.
    if (!m->server.is_valid())
        return;
    m->server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // Counted before the lookup, so requests answered 404 count too.
        ++m->requests;
        std::lock_guard lock(m->mutex);
        auto it = m->answers.find(request.path);
        if (it == m->answers.end()) {
            response.status = 404;
            return;
        }
        response.set_content(it->second.second, it->second.first.c_str());
    });
    // Bound here, not on the thread, so url() has the real port once the constructor returns.
    m->port = m->server.bind_to_any_port("127.0.0.1");
    if (m->port > 0)
        m->thread = std::thread([this] { m->server.listen_after_bind(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    // Stopping makes listen_after_bind() return; without it join() would wait forever.
    m->server.stop();
    if (m->thread.joinable())
        m->thread.join();
}

bool LoopbackHttpsServer::listening() const
{
    return m->port > 0;
}

void LoopbackHttpsServer::serve(const std::string& path, const std::string& type, std::string body)
{
    std::lock_guard lock(m->mutex);
    m->answers[path] = {type, std::move(body)};
}

std::string LoopbackHttpsServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m->port) + path;
}

int LoopbackHttpsServer::requestCount() const
{
    return m->requests.load();
}

} // namespace velkari::test
