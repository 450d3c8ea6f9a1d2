#pragma once
// What the web side answers, without a socket: a request target is parsed into a
// path and parameters, a route turns it into a reply (a page, or an open library
// file with the part of it a Range header asks for). webserver.cpp carries these
// over HTTP; tests and fuzz targets call them directly.

#include "library.h"
#include "pagefacts.h"
#include "store.h"
#include "writelimit.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velkari::server {

class ReportWriter;

// The current library, handed between the datagram loop and the web side.
class SharedLibrary
{
public:
    std::shared_ptr<const Library> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_library;
    }
    void set(std::shared_ptr<const Library> library)
    {
        std::lock_guard lock(m_mutex);
        m_library = std::move(library);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Library> m_library = std::make_shared<Library>();
};

struct WebConfig
{
    int latestVersion = 800;
    int headerSeconds = 10; // to send a request's headers, and to start the next one
    int stallSeconds = 120; // a connection that takes or gives nothing for this long goes
    std::size_t maxHeaders = 64;
    std::size_t maxConnections = 4000;
    // One address (a household, an office behind one router) holds at most this
    // many, so that it cannot take the connections from everyone else.
    std::size_t maxConnectionsPerAddress = 100;
    // What one address's connections may send together, bytes per second, shared
    // evenly among them; 0 leaves the kernel to it.
    uint64_t addressBytesPerSecond = 8 * 1024 * 1024;
    // PEM texts; with both the web side speaks HTTPS only.
    std::string tlsCert, tlsKey;
};

// A request target split into its path and query parameters, percent-decoded.
// The first of repeated parameters counts. Null when it is not a usable target
// (not starting with '/', or a decoded NUL).
struct WebTarget
{
    std::string path;
    std::map<std::string, std::string> params;
};
std::optional<WebTarget> parseTarget(std::string_view target);

// The bytes of a file of `size` bytes that a Range header asks for: the whole
// file when there is no header, one we do not take (several ranges, other
// units) or a malformed one; null when no byte of it exists (416).
struct ByteSpan
{
    uint64_t first = 0;
    uint64_t length = 0;
    bool partial = false;
};
std::optional<ByteSpan> parseRange(std::string_view header, uint64_t size);

// The content type of a file the web side may serve: MPEG audio and pictures.
// Null for anything else.
std::optional<std::string_view> servedType(const std::filesystem::path& file);

// A file descriptor that closes itself.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// Opens a library file for serving: a regular file whose real location, symlinks
// followed, is inside root. Invalid otherwise.
FileHandle openInside(const std::filesystem::path& root, const std::filesystem::path& file,
                      uint64_t& size);

struct WebReply
{
    int status = 200;
    std::string type;
    std::string body; // when no file is sent
    // A file: `span` of it is sent, with `size` its whole length.
    FileHandle file;
    uint64_t size = 0;
    ByteSpan span;
    // A reply that must ask the store first, when the routes defer store reads:
    // whoever carries it runs this off its event loop and sends what it answers.
    std::function<WebReply()> later;
};

class WebRoutes
{
public:
    WebRoutes(Store& store, const SharedLibrary& library, WebConfig config);
    // The pages' counts come from facts, read off the web side's thread, and shop
    // visits go to reports, queued without waiting, when they are set; otherwise
    // the store is asked at once.
    void usePageFacts(const PageFacts* facts) { m_facts = facts; }
    void useReportWriter(ReportWriter* reports) { m_reports = reports; }
    // A page that reads the store on demand (an artist's reviews) comes back as
    // a reply's `later` instead of being read here; the web server sets this.
    void deferStoreReads(bool defer) { m_deferStoreReads = defer; }

    // method "GET" or "HEAD" (others are refused with 405); range is the Range
    // header, empty when absent; source the client's IPv4 address.
    WebReply answer(std::string_view method, const WebTarget& target, std::string_view range,
                    uint32_t source = 0);

private:
    WebReply file(const Library& lib, const std::filesystem::path& path, std::string_view range,
                  const char* missing) const;
    WebReply home(const Library& lib) const;
    WebReply download() const;
    WebReply start(const Library& lib, const WebTarget& target, uint32_t source);
    std::shared_ptr<const PageFacts::Snapshot> facts() const;
    WebReply reviews(int32_t artist, const std::string& name);

    Store& m_store;
    const PageFacts* m_facts = nullptr;
    ReportWriter* m_reports = nullptr;
    bool m_deferStoreReads = false;
    const SharedLibrary& m_library;
    WebConfig m_config;
    AnonymousWriteLimit m_shopVisits;
};

} // namespace velkari::server
