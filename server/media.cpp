/*
 * Builds the address a player fetches a stream or picture from. Each public method first asks
 * inLibrary for a place under the media base and, when that gives none, falls back to a numbered
 * address on the web side. The media base is expected to have passed through normaliseMediaBase,
 * since paths are appended to it directly.
 */
#include "media.h"

#include <cctype>

namespace velkari::server {

namespace fs = std::filesystem;

MediaAddresses::MediaAddresses(std::string webBase, std::string mediaBase)
    : m_webBase(std::move(webBase)), m_mediaBase(std::move(mediaBase))
{
}

std::optional<std::string> MediaAddresses::inLibrary(const Library& lib, const fs::path& file) const
{
    if (m_mediaBase.empty() || lib.root.empty() || file.empty())
        return std::nullopt;
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, so a path that cannot be
    // resolved falls back to the web side.
    const fs::path rel = fs::relative(file, lib.root, ec);
    if (ec || rel.empty())
        return std::nullopt;
    const std::string text = rel.generic_string();
    // A path leading out of the root starts with "..", and "." is the root itself.
    if (text == "." || text.rfind("..", 0) == 0)
        return std::nullopt;
    return m_mediaBase + percentEncodePath(text);
}

std::string MediaAddresses::trackStream(const Library& lib, const LibraryTrack& t) const
{
    if (auto a = inLibrary(lib, t.file))
        return *a;
    return m_webBase + "raved.cgi?track=" + std::to_string(t.id);
}

std::string MediaAddresses::trackCover(const Library& lib, const LibraryTrack& t) const
{
    std::string address = m_webBase + "covers/" + std::to_string(t.id) + ".jpg";
    if (auto a = inLibrary(lib, t.cover))
        address = *a;
    // The player takes the address without its scheme.
    const std::size_t scheme = address.find("://");
    return scheme == std::string::npos ? address : address.substr(scheme + 3);
}

std::string MediaAddresses::spotStream(const Library& lib, const LibrarySpot& s) const
{
    if (auto a = inLibrary(lib, s.stream))
        return *a;
    return m_webBase + "raved.cgi?spot=" + std::to_string(s.id);
}

std::string MediaAddresses::spotLiner(const Library& lib, const LibrarySpot& s) const
{
    if (auto a = inLibrary(lib, s.picture))
        return *a;
    return m_webBase + "liners/" + std::to_string(s.id) + ".jpg";
}

std::string MediaAddresses::bannerPicture(const Library& lib, const LibraryBanner& b) const
{
    if (auto a = inLibrary(lib, b.image))
        return *a;
    return m_webBase + "banners/" + std::to_string(b.id) + ".jpg";
}

std::optional<std::string> normaliseMediaBase(const std::string& text)
{
    const std::string scheme = "http://";
    if (text.rfind(scheme, 0) != 0 || text.size() == scheme.size())
        return std::nullopt;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The base is used unencoded, and a "?" or "#" in it would turn the appended file path
        // into a query or fragment.
        if (u <= 0x20 || u >= 0x7f || c == '?' || c == '#' || c == '"' || c == '\\')
            return std::nullopt;
    }
    const std::size_t hostEnd = text.find('/', scheme.size());
    const std::string host = text.substr(scheme.size(), hostEnd - scheme.size());
    if (host.empty() || host.find('@') != std::string::npos)
        return std::nullopt;
    std::string base = text;
    if (base.back() != '/')
        base += '/';
    return base;
}

std::string percentEncodePath(const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += c;
        } else {
            // High four bits first: a space, 0x20, becomes %20. A "%" becomes %25, so the path
            // must not be encoded already.
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

} // namespace velkari::server
