/*
 * Builds page addresses by appending a start page and its query to the base, or a fixed path to
 * the base's host.
 */
#include "web/serviceurls.h"

#include <cstdio>

namespace velkari {

namespace {

template <typename... Args> std::string format(const char* fmt, Args... args)
{
    // The first call only measures; the second writes. The extra byte in the size is for the
    // terminator, which std::string already has room for.
    int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

} // namespace

std::string ShopPageUrl(const std::string& base, int artistId, const std::string& stationCode,
                        int trackId, long userId)
{
    return format("%sstart.html?store=%d&stn=%s&track=%d&user=%ld", base.c_str(), artistId,
                  stationCode.c_str(), trackId, userId);
}

std::string ArtistPageUrl(const std::string& base, int artistId)
{
    return format("%sstart.html?artist=%d", base.c_str(), artistId);
}

std::string ReviewsPageUrl(const std::string& base, int artistId)
{
    return format("%sstart.html?reviews=%d", base.c_str(), artistId);
}

std::string HelpPageUrl(const std::string& base)
{
    // scheme://host[:port] of the base, then the fixed path
    auto scheme = base.find("://");
    // The search starts past "://" so its slashes are not taken for the path: with "http" the
    // colon is at 4 and the search begins at 7. A base without a scheme or path is used whole.
    auto pathStart = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
    std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    return origin + "/download/help.html";
}

} // namespace velkari
