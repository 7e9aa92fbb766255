/*
 * Turns the gun and shop JSON texts into checked values, or into one line saying what is wrong.
 * ParseGunCatalogue walks the array, takes the name itself and hands each object to ReadGun, which
 * runs the field readers in turn; ParseShopOffers treats its two offer lists in a similar way.
 * Readers report through their returned text, and the parsers add the place and the source name.
 * The first failure ends the parse, so a caller gets a complete result or none.
 */
#include "weapons/gun_catalogue.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/shipped_data.h"

namespace data {
extern const char kGunsJson[];
extern const char kShopJson[];
}  // namespace data

namespace weapons {
namespace {

using nlohmann::json;

// Readers of one field; each returns an empty string on success, else why it failed.
std::string ReadInt(const json& o, const char* field, long long min, long long max, int& out) {
  auto it = o.find(field);
  if (it == o.end()) return fmt::format("\"{}\" is missing", field);
  if (!it->is_number_integer()) {
    return fmt::format("\"{}\" must be a whole number, not {}", field, it->dump());
  }
  // The range is checked on the long long before the cast, so a price of 5000000000 is reported as
  // out of range instead of being cut down to an int that might pass. On failure out keeps its old
  // value.
  long long v = it->get<long long>();
  if (v < min || v > max) return fmt::format("\"{}\" is {}, outside {}..{}", field, v, min, max);
  out = static_cast<int>(v);
  return {};
}

// minOpen leaves min itself out of the range: with min 0, an aim_speed of 0 fails because minOpen
// is true, while a shoot_delay of 0 passes. max itself is allowed in both cases. Whole numbers are
// accepted too, so 45 need not be written 45.0.
std::string ReadFloat(const json& o, const char* field, double min, double max, bool minOpen,
                      float& out) {
  auto it = o.find(field);
  if (it == o.end()) return fmt::format("\"{}\" is missing", field);
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    return fmt::format("\"{}\" must be a number, not {}", field, it->dump());
  }
  double v = it->get<double>();
  if ((minOpen ? v <= min : v < min) || v > max) {
    return fmt::format("\"{}\" is {}, outside {}{}..{}", field, v, minOpen ? "above " : "", min,
                       max);
  }
  out = static_cast<float>(v);
  return {};
}

std::string ReadVector(const json& o, const char* field, platform::Vector3& out) {
  auto it = o.find(field);
  if (it == o.end()) return fmt::format("\"{}\" is missing", field);
  if (!it->is_array() || it->size() != 3) {
    return fmt::format("\"{}\" must be [x, y, z], not {}", field, it->dump());
  }
  // Coordinates are stored one at a time, so a bad third one leaves x and y already overwritten.
  // ParseGunCatalogue drops the whole gun on failure, so the half-filled vector goes no further.
  for (int k = 0; k < 3; ++k) {
    const json& c = (*it)[static_cast<size_t>(k)];
    if (!c.is_number() || !std::isfinite(c.get<double>())) {
      return fmt::format("\"{}\" coordinate {} is not a number: {}", field, k, c.dump());
    }
    out[k] = c.get<float>();
  }
  return {};
}

std::string ReadBool(const json& o, const char* field, bool& out) {
  auto it = o.find(field);
  if (it == o.end()) return fmt::format("\"{}\" is missing", field);
  if (!it->is_boolean()) return fmt::format("\"{}\" must be true or false, not {}", field, it->dump());
  out = it->get<bool>();
  return {};
}

std::string ReadShooter(const json& o, ShooterKind& out) {
  static const std::map<std::string, ShooterKind> kKinds = {
      {"generic", ShooterKind::kGeneric},
      {"assault", ShooterKind::kAssault},
      {"machinegun", ShooterKind::kMachinegun},
      {"launcher", ShooterKind::kLauncher}};
  auto it = o.find("shooter");
  if (it == o.end()) return "\"shooter\" is missing";
  // A value that is not text and a text outside the table both fall through to the message at the
  // end. Matching is exact, so "Assault" with a capital fails.
  if (it->is_string()) {
    auto kind = kKinds.find(it->get<std::string>());
    if (kind != kKinds.end()) {
      out = kind->second;
      return {};
    }
  }
  return fmt::format(
      "\"shooter\" must be \"generic\", \"assault\", \"machinegun\" or \"launcher\", not {}",
      it->dump());
}

std::string ReadGun(const json& o, GunEntry& g) {
  static const std::set<std::string> kKnown = {
      "name", "price", "power", "damage", "bullets", "damage_value", "shooter",
      "normal_position", "aim_position", "retract_position", "aim_fov", "normal_fov",
      "weapon_aim_fov", "weapon_normal_fov", "aim_speed", "clip", "clip_start", "reserve",
      "projectilecount", "shoot_delay", "delay_for_shoot", "shell_eject_delay",
      "reload_clip_time", "reload_time", "fire_clip", "reload_clip", "twohanded", "scale"};
  // Unknown names are refused before anything is read, so a misspelt field is reported under its
  // wrong spelling rather than as a missing one. A new field needs an entry in kKnown as well as a
  // reader below; "name" is listed although ParseGunCatalogue reads it.
  for (auto& [key, value] : o.items()) {
    if (!kKnown.count(key)) return fmt::format("unknown field \"{}\"", key);
  }
  std::string why;
  // Keeps the reader's message in why and yields true when it is empty, so the && chain below
  // stops at the first bad field with its reason still in why.
  auto ok = [&](std::string r) {
    why = std::move(r);
    return why.empty();
  };
  constexpr long long kBig = 100000000;
  // The order matters for clip and clip_start: the second is bounded by g.clip, which must have
  // been read already. With a clip of 5, a clip_start of 8 fails as outside 0..5; read the other
  // way round, it would be measured against the default of 20 and pass.
  if (!(ok(ReadInt(o, "price", 0, kBig, g.price)) && ok(ReadInt(o, "power", 0, 100, g.power)) &&
        ok(ReadInt(o, "damage", 0, 100, g.damage)) &&
        ok(ReadInt(o, "bullets", 0, 100, g.bullets)) &&
        ok(ReadInt(o, "damage_value", 1, 100000, g.damage_value)) && ok(ReadShooter(o, g.shooter)) &&
        ok(ReadVector(o, "normal_position", g.normalPosition)) &&
        ok(ReadVector(o, "aim_position", g.aimPosition)) &&
        ok(ReadVector(o, "retract_position", g.retractPosition)) &&
        ok(ReadFloat(o, "aim_fov", 1, 179, false, g.aimFov)) &&
        ok(ReadFloat(o, "normal_fov", 1, 179, false, g.normalFov)) &&
        ok(ReadFloat(o, "weapon_aim_fov", 1, 179, false, g.weaponAimFov)) &&
        ok(ReadFloat(o, "weapon_normal_fov", 1, 179, false, g.weaponNormalFov)) &&
        ok(ReadFloat(o, "aim_speed", 0, 1000, true, g.aimSpeed)) &&
        ok(ReadInt(o, "clip", 1, 100000, g.clip)) &&
        ok(ReadInt(o, "clip_start", 0, g.clip, g.clipStart)) &&
        ok(ReadInt(o, "reserve", 0, 1000000, g.reserve)) &&
        ok(ReadInt(o, "projectilecount", 1, 20, g.projectilecount)) &&
        ok(ReadFloat(o, "shoot_delay", 0, 60, false, g.shootDelay)) &&
        ok(ReadFloat(o, "delay_for_shoot", 0, 60, false, g.delayForShoot)) &&
        ok(ReadFloat(o, "shell_eject_delay", 0, 60, false, g.shellEjectDelay)) &&
        ok(ReadFloat(o, "reload_clip_time", 0, 60, true, g.reloadClipTime)) &&
        ok(ReadFloat(o, "reload_time", 0, 60, true, g.reloadTime)) &&
        ok(ReadFloat(o, "fire_clip", 0, 60, true, g.fireClip)) &&
        ok(ReadFloat(o, "reload_clip", 0, 60, true, g.reloadClip)) &&
        ok(ReadBool(o, "twohanded", g.twohanded)) && ok(ReadVector(o, "scale", g.scale)))) {
    return why;
  }
  return {};
}

}  // namespace

std::optional<std::vector<GunEntry>> ParseGunCatalogue(std::string_view text,
                                                      std::string_view sourceName,
                                                      std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<std::vector<GunEntry>> {
    if (error) *error = fmt::format("{}: {}", sourceName, message);
    return std::nullopt;
  };
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_array()) return fail("the top level must be an array of gun objects");
  // Having at least 30 entries also means that indexes 0 and 15 exist, which the price check after
  // the loop and the launcher rule inside it depend on.
  if (static_cast<int>(doc.size()) < kMinimumGunCount) {
    return fail(fmt::format("{} guns; the upgrade page needs at least {}", doc.size(),
                            kMinimumGunCount));
  }
  std::vector<GunEntry> guns;
  for (size_t i = 0; i < doc.size(); ++i) {
    const json& entry = doc[i];
    if (!entry.is_object()) return fail(fmt::format("gun {}: not an object", i));
    GunEntry gun;
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get<std::string>().empty()) {
      return fail(fmt::format("gun {}: \"name\" must be a non-empty text", i));
    }
    gun.name = name->get<std::string>();
    std::string why = ReadGun(entry, gun);
    if (!why.empty()) return fail(fmt::format("gun {} (\"{}\"): {}", i, gun.name, why));
    const bool launcher = gun.shooter == ShooterKind::kLauncher;
    // Both sides are booleans, so one comparison refuses a launcher at a wrong index and another
    // shooter at index 15: a launcher at 3 gives true != false, an assault gun at 15 gives false
    // != true.
    if (launcher != (static_cast<int>(i) == kLauncherGunIndex)) {
      return fail(fmt::format("gun {} (\"{}\"): \"shooter\": the rocket launcher must be gun {} "
                              "and only there",
                              i, gun.name, kLauncherGunIndex));
    }
    guns.push_back(std::move(gun));
  }
  if (guns[0].price != 0) {
    return fail(fmt::format("gun 0 (\"{}\"): \"price\" must be 0: the starter gun is free",
                            guns[0].name));
  }
  return guns;
}

// The local static is built once, on the first call, and not changed afterwards, so references to
// the catalogue and its entries stay valid while the program runs.
const std::vector<GunEntry>& ShippedGunCatalogue() {
  static const std::vector<GunEntry> guns = platform::ParseShippedOrStop<std::vector<GunEntry>>(
      ParseGunCatalogue, data::kGunsJson, "guns.json (shipped)");
  return guns;
}

std::optional<ShopOffers> ParseShopOffers(std::string_view text, std::string_view sourceName,
                                          std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<ShopOffers> {
    if (error) *error = fmt::format("{}: {}", sourceName, message);
    return std::nullopt;
  };
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("the top level must be an object with \"grenades\" and \"rockets\"");
  for (auto& [key, value] : doc.items()) {
    if (key != "grenades" && key != "rockets") return fail(fmt::format("unknown field \"{}\"", key));
  }
  ShopOffers offers;
  // Fills two parallel vectors: price and count are pushed together, after both have passed, so
  // one index refers to the same offer in each. A third offer with price 50 and count 3 becomes
  // prices[2] = 50 and counts[2] = 3.
  auto readList = [&](const char* field, std::vector<int>& prices,
                      std::vector<int>& counts) -> std::string {
    auto it = doc.find(field);
    if (it == doc.end()) return fmt::format("\"{}\" is missing", field);
    if (!it->is_array() || it->empty()) {
      return fmt::format("\"{}\" must be a non-empty array of offers", field);
    }
    for (size_t i = 0; i < it->size(); ++i) {
      const json& offer = (*it)[i];
      std::string where = fmt::format("\"{}\" offer {}", field, i);
      if (!offer.is_object()) return where + ": not an object";
      for (auto& [key, value] : offer.items()) {
        if (key != "price" && key != "count") return fmt::format("{}: unknown field \"{}\"", where, key);
      }
      int price = 0, count = 0;
      std::string why = ReadInt(offer, "price", 0, 100000000, price);
      if (why.empty()) why = ReadInt(offer, "count", 1, 100000, count);
      if (!why.empty()) return where + ": " + why;
      prices.push_back(price);
      counts.push_back(count);
    }
    return {};
  };
  std::string why = readList("grenades", offers.Grenadesprices, offers.Assigngrenades);
  if (why.empty()) why = readList("rockets", offers.Launcherprices, offers.AssignLauncher);
  if (!why.empty()) return fail(why);
  return offers;
}

const ShopOffers& ShippedShopOffers() {
  static const ShopOffers offers = platform::ParseShippedOrStop<ShopOffers>(
      ParseShopOffers, data::kShopJson, "shop.json (shipped)");
  return offers;
}

}  // namespace weapons
