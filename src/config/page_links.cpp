/*
 * Reads page addresses and follow rewards from JSON text into one settings object. Two lambdas,
 * one for addresses and one for coins, share a single failure string: the first lookup that fails
 * fills it, later ones return at once, and the check at the end rejects the whole result.
 * ShippedPageLinks runs this parser over the embedded text on its first call and hands out the
 * same object afterwards.
 */
#include "config/page_links.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/shipped_data.h"

namespace data {
extern const char kPageLinksJson[];
}

namespace config {

std::optional<PageLinkSettings> ParsePageLinks(std::string_view text, std::string_view sourceName,
                                               std::string* error) {
  using nlohmann::json;
  // The last argument turns parse exceptions off, so bad JSON comes back as a discarded value.
  // `error` must not be null, as both failure returns write through it.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    *error = fmt::format("{}: not valid JSON", sourceName);
    return std::nullopt;
  }
  std::string failure;
  auto text_at = [&](const char* group, const char* sub, const char* field) -> std::string {
    if (!failure.empty()) return {};
    const json* node = &doc;
    std::string path;
    // Walks down one key at a time and skips a null `sub`: "social", null, "facebook" looks up
    // social.facebook. The path grows before each check, so a missing group is reported as
    // "social" and not as the full path.
    for (const char* key : {group, sub, field}) {
      if (key == nullptr) continue;
      path += path.empty() ? key : std::string(".") + key;
      if (!node->is_object() || !node->contains(key)) {
        failure = fmt::format("field \"{}\" is missing", path);
        return {};
      }
      node = &(*node)[key];
    }
    if (!node->is_string()) {
      failure = fmt::format("field \"{}\" must be a string, not {}", path, node->dump());
      return {};
    }
    return node->get<std::string>();
  };
  auto coins_at = [&](const char* field) -> int {
    if (!failure.empty()) return 0;
    const std::string path = std::string("social_reward_coins.") + field;
    if (!doc.contains("social_reward_coins") || !doc["social_reward_coins"].is_object() ||
        !doc["social_reward_coins"].contains(field)) {
      failure = fmt::format("field \"{}\" is missing", path);
      return 0;
    }
    const json& v = doc["social_reward_coins"][field];
    // Compared as long long before the value is narrowed to int; the upper limit still fits 32
    // bits. A number written as 5.0 is refused, since it is held as floating point.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1000000000) {
      failure = fmt::format("field \"{}\" must be an integer 0..1000000000, not {}", path, v.dump());
      return 0;
    }
    return v.get<int>();
  };
  PageLinkSettings s;
  s.pages.FacebookPage = text_at("social", nullptr, "facebook");
  s.pages.YoutubePage = text_at("social", nullptr, "youtube");
  s.pages.TwitterPage = text_at("social", nullptr, "twitter");
  s.pages.InstagramPage = text_at("social", nullptr, "instagram");
  s.pages.KorvelStorePage = text_at("publishers", "Korvel", "store");
  s.pages.KorvelPrivacyPage = text_at("publishers", "Korvel", "privacy");
  s.pages.DunmoorStorePage = text_at("publishers", "Dunmoor", "store");
  s.pages.DunmoorPrivacyPage = text_at("publishers", "Dunmoor", "privacy");
  s.facebookCoins = coins_at("facebook");
  s.youtubeCoins = coins_at("youtube");
  s.twitterCoins = coins_at("twitter");
  s.instagramCoins = coins_at("instagram");
  if (!failure.empty()) {
    *error = fmt::format("{}: {}", sourceName, failure);
    return std::nullopt;
  }
  return s;
}

const PageLinkSettings& ShippedPageLinks() {
  static const PageLinkSettings settings = platform::ParseShippedOrStop<PageLinkSettings>(
      ParsePageLinks, data::kPageLinksJson, "data/page_links.json");
  return settings;
}

}  // namespace config
