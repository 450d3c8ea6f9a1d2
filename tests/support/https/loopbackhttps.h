#pragma once
// An HTTPS server on a loopback ephemeral port whose certificate, for 127.0.0.1,
// a private certificate authority signed: what a service with an authority of its
// own looks like to a client. The authority and the certificate are made by the
// openssl command.

#include <filesystem>
#include <memory>
#include <string>

namespace velkari::test {

// In `dir`: the authority's certificate (ca.pem) and a certificate it signed for
// 127.0.0.1 (web.pem, its key web.key). False when openssl could not make them.
bool makeTestCertificates(const std::filesystem::path& dir);

class LoopbackHttpsServer
{
public:
    // certificates: a folder makeTestCertificates filled.
    explicit LoopbackHttpsServer(const std::filesystem::path& certificates);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    bool listening() const;
    // Answers GET `path` with `body` of the given type, from now on.
    void serve(const std::string& path, const std::string& type, std::string body);
    std::string url(const std::string& path) const; // https://127.0.0.1:PORT/path
    int requestCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace velkari::test
