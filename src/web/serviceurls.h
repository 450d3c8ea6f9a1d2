#pragma once
// The service's page addresses, built on the web base URL (which ends with "/").

#include <string>

namespace velkari {

std::string ShopPageUrl(const std::string& base, int artistId, const std::string& stationCode,
                        int trackId, long userId);
std::string ArtistPageUrl(const std::string& base, int artistId);
std::string ReviewsPageUrl(const std::string& base, int artistId);
// The help page: /download/help.html on the web base's host.
std::string HelpPageUrl(const std::string& base);

} // namespace velkari
