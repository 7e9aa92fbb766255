// The addresses of the studio's social pages and the publishers' store and privacy pages, and
// the coins promised for following, as shipped in data/page_links.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ads/ad_manager.h"

namespace config {

struct PageLinkSettings {
  ads::AdManager::PageAddresses pages;
  int facebookCoins = 0, youtubeCoins = 0, twitterCoins = 0, instagramCoins = 0;  // >= 0
};

// Parses the settings; every field must be present (addresses as strings, coins as integers
// of at least 0). On failure nullopt, with `*error` naming `sourceName` and the field.
std::optional<PageLinkSettings> ParsePageLinks(std::string_view text, std::string_view sourceName,
                                               std::string* error);
// The shipped settings (embedded); a broken file stops the program with the field named.
const PageLinkSettings& ShippedPageLinks();

}  // namespace config
