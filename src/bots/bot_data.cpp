/*
 * Turns the JSON table of bot templates into checked BotTemplate values. ParseBotTemplates walks
 * the array, and small readers each check one field's presence, type and range before they write
 * it. The first problem ends the parse with one message, so a caller gets the whole table or
 * nothing. ShippedBotTemplates runs the same parser once over the built-in text and keeps the
 * result for the life of the program.
 */
#include "bots/bot_data.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/shipped_data.h"

namespace data {
extern const char kBotsJson[];
}

namespace bots {
namespace {

using nlohmann::json;

// ReadBullet casts the position in this list to Bullettype, so names must stay in enum order:
// "Shotgun" is at index 3, the value of Shotgun. A new bullet type needs its name at the matching
// place.
const char* const kBulletNames[] = {"Rifle",       "Smg",          "Sniper",       "Shotgun",
                                    "Missile2",    "Dualbullet1",  "Dualbullet2",  "Laserbullet",
                                    "Sixbulletset", "Eightbullet", "Machinebullet", "DroneDualbullet"};

// Each reader fills `error` with what is wrong with the field and returns false.
const json* Field(const json& object, const char* field, std::string& error) {
  // The pointer returned refers into the parsed document and is valid only while that document
  // lives.
  auto it = object.find(field);
  if (it == object.end()) {
    error = fmt::format("\"{}\" is missing", field);
    return nullptr;
  }
  return &*it;
}

bool ReadFloat(const json& object, const char* field, double min, double max, float& out,
               std::string& error) {
  const json* v = Field(object, field, error);
  if (!v) return false;
  if (!v->is_number() || !std::isfinite(v->get<double>())) {
    error = fmt::format("\"{}\" must be a number, not {}", field, v->dump());
    return false;
  }
  const double d = v->get<double>();
  // Both limits are allowed values. The test is made on the double, before narrowing to float, so
  // a huge number is refused instead of overflowing.
  if (d < min || d > max) {
    error = fmt::format("\"{}\" is {}, outside {}..{}", field, v->dump(), min, max);
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

bool ReadInt(const json& object, const char* field, int min, int max, int& out, std::string& error) {
  const json* v = Field(object, field, error);
  if (!v) return false;
  // A number written with a decimal point is refused even when it is whole: 3 passes, 3.0 does
  // not.
  if (!v->is_number_integer()) {
    error = fmt::format("\"{}\" must be a whole number, not {}", field, v->dump());
    return false;
  }
  const long long n = v->get<long long>();
  // The comparison is made in long long, so 5000000000 is reported as out of range and not cut
  // down to some int that might pass.
  if (n < min || n > max) {
    error = fmt::format("\"{}\" is {}, outside {}..{}", field, n, min, max);
    return false;
  }
  out = static_cast<int>(n);
  return true;
}

bool ReadBool(const json& object, const char* field, bool& out, std::string& error) {
  const json* v = Field(object, field, error);
  if (!v) return false;
  if (!v->is_boolean()) {
    error = fmt::format("\"{}\" must be true or false, not {}", field, v->dump());
    return false;
  }
  out = v->get<bool>();
  return true;
}

bool ReadBullet(const json& object, AIproperties::Bullettype& out, std::string& error) {
  const json* v = Field(object, "bullet", error);
  if (!v) return false;
  if (v->is_string()) {
    for (size_t i = 0; i < std::size(kBulletNames); ++i) {
      // The match is exact, including case: "Rifle" is accepted and "rifle" is not. A value that
      // is not a string falls through to the same message.
      if (v->get<std::string>() == kBulletNames[i]) {
        out = static_cast<AIproperties::Bullettype>(i);
        return true;
      }
    }
  }
  error = fmt::format("\"bullet\" must name a bullet type (Rifle, Smg, Sniper, ...), not {}", v->dump());
  return false;
}

bool ReadColour(const json& object, platform::Color& out, std::string& error) {
  const json* v = Field(object, "uniform", error);
  if (!v) return false;
  if (!v->is_array() || v->size() != 3) {
    error = fmt::format("\"uniform\" must be [r, g, b], not {}", v->dump());
    return false;
  }
  float rgb[3] = {0, 0, 0};
  for (size_t k = 0; k < 3; ++k) {
    const json& c = (*v)[k];
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!c.is_number() || !(c.get<double>() >= 0.0 && c.get<double>() <= 1.0)) {
      error = fmt::format("\"uniform\" component {} must be a number within 0..1, not {}", k, c.dump());
      return false;
    }
    rgb[k] = c.get<float>();
  }
  // The colour is written only after all three components have passed. Alpha is not read from the
  // table and is set to 1.
  out = platform::Color{rgb[0], rgb[1], rgb[2], 1.0f};
  return true;
}

}  // namespace

std::optional<std::vector<BotTemplate>> ParseBotTemplates(std::string_view text,
                                                          std::string_view sourceName,
                                                          std::string* error) {
  // The caller may pass a null error pointer, in which case only the empty result tells of the
  // failure.
  auto fail = [&](const std::string& message) -> std::optional<std::vector<BotTemplate>> {
    if (error) *error = fmt::format("{}: {}", sourceName, message);
    return std::nullopt;
  };
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions turned off, broken text gives a discarded value instead of a throw, and this
  // is the place where it is caught.
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_array()) return fail("the top level must be an array of template objects");
  if (doc.empty()) return fail("the array holds no templates");
  // Every field read below must be listed here as well, or a correct table that uses it is
  // rejected as having an unknown field.
  static const std::set<std::string> kKnown = {
      "template",  "bullet",         "fire_interval",   "burst_shots",        "burst_pause",
      "pellets",   "spread",         "range",           "damage_to_player",   "shields",
      "cover",     "armour",         "death_animation", "uniform",            "reaction_time",
      "aim_error", "aim_error_per_metre", "aim_error_per_speed", "aim_settle_time", "aim_settled",
      "recoil_per_shot"};
  std::vector<BotTemplate> out;
  for (size_t i = 0; i < doc.size(); ++i) {
    const json& entry = doc[i];
    const int expected = static_cast<int>(i) + 1;
    const std::string where = fmt::format("template {}", expected);
    if (!entry.is_object()) return fail(fmt::format("{}: entry {} is not an object", where, i));
    // Unknown names are checked before any field is read, so a misspelt "sheilds" is reported by
    // that name and not as a missing "shields".
    for (const auto& [key, value] : entry.items()) {
      if (!kKnown.count(key)) return fail(fmt::format("{}: unknown field \"{}\"", where, key));
    }
    std::string why;
    int number = 0;
    if (!ReadInt(entry, "template", 1, 1000, number, why)) return fail(where + ": " + why);
    // The numbers must match the array order because templates are looked up by position. If the
    // second object says 3, the parse fails with "template 2" in the message.
    if (number != expected) {
      return fail(fmt::format("{}: \"template\" is {}; templates must be numbered 1, 2, ... in order",
                              where, number));
    }
    BotTemplate t;
    // The chain stops at the first reader that fails, so the reason kept is that reader's. Every
    // field is required, so the defaults in BotTemplate do not show through in a parsed table.
    const bool ok = ReadBullet(entry, t.bullet, why) &&
                    ReadFloat(entry, "fire_interval", 0, 60, t.fireInterval, why) &&
                    ReadInt(entry, "burst_shots", 1, 100, t.burstShots, why) &&
                    ReadFloat(entry, "burst_pause", 0, 60, t.burstPause, why) &&
                    ReadInt(entry, "pellets", 1, 20, t.pellets, why) &&
                    ReadFloat(entry, "spread", 0, 60, t.spread, why) &&
                    ReadFloat(entry, "range", 1, 1000, t.range, why) &&
                    ReadFloat(entry, "damage_to_player", 0, 1000, t.damageToPlayer, why) &&
                    ReadFloat(entry, "shields", 0, 100000, t.shields, why) &&
                    ReadBool(entry, "cover", t.cover, why) && ReadBool(entry, "armour", t.armour, why) &&
                    ReadBool(entry, "death_animation", t.animated, why) &&
                    ReadColour(entry, t.uniform, why) &&
                    ReadFloat(entry, "reaction_time", 0, 10, t.reactionTime, why) &&
                    ReadFloat(entry, "aim_error", 0, 10, t.aimError, why) &&
                    ReadFloat(entry, "aim_error_per_metre", 0, 1, t.aimErrorPerMetre, why) &&
                    ReadFloat(entry, "aim_error_per_speed", 0, 5, t.aimErrorPerSpeed, why) &&
                    ReadFloat(entry, "aim_settle_time", 0, 30, t.aimSettleTime, why) &&
                    ReadFloat(entry, "aim_settled", 0, 1, t.aimSettled, why) &&
                    ReadFloat(entry, "recoil_per_shot", 0, 5, t.recoilPerShot, why);
    if (!ok) return fail(where + ": " + why);
    out.push_back(t);
  }
  return out;
}

const std::vector<BotTemplate>& ShippedBotTemplates() {
  // The static is filled on the first call, and later calls return the same vector, so references
  // to its elements stay valid.
  static const std::vector<BotTemplate> templates =
      platform::ParseShippedOrStop<std::vector<BotTemplate>>(
          ParseBotTemplates, data::kBotsJson, "bots.json (shipped)");
  return templates;
}

}  // namespace bots
