/*
 * Checks that the gun catalogue and shop offers shipped with the game load and meet their basic
 * rules, and that broken ones are refused with a message naming the place. For the refusals a
 * small valid catalogue is built in memory, one thing in it is broken, and its text goes through
 * the parser. The tests then look for a fragment of the error, so the wording of those messages is
 * part of what is fixed here. No engine or world is needed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "weapons/gun_catalogue.h"

namespace weapons_test {
namespace {

using nlohmann::json;
using weapons::ShooterKind;

// The shipped catalogue as JSON, to break one field at a time.
json ShippedJson() {
  json doc = json::array();
  // Rebuilt from one valid gun so the test does not depend on the shipped file's text.
  json gun = {{"name", "G"}, {"price", 100}, {"power", 10}, {"damage", 10}, {"bullets", 10},
              {"damage_value", 10}, {"shooter", "assault"}, {"normal_position", {0, 0, 0}},
              {"aim_position", {0, 0, 0}}, {"retract_position", {0, 0, 0}}, {"aim_fov", 45},
              {"normal_fov", 65}, {"weapon_aim_fov", 20}, {"weapon_normal_fov", 32},
              {"aim_speed", 1}, {"clip", 30}, {"clip_start", 30}, {"reserve", 90},
              {"projectilecount", 1}, {"shoot_delay", 0.1}, {"delay_for_shoot", 0.1},
              {"shell_eject_delay", 0.1}, {"reload_clip_time", 0.75}, {"reload_time", 1.35},
              {"fire_clip", 0.3}, {"reload_clip", 1.5}, {"twohanded", true}, {"scale", {1, 1, 1}}};
  // Thirty is the smallest count the parser accepts, so removing one gun is enough to break the
  // rule. The numbered names let an error point at one gun, as in gun 4 ("G4").
  for (int i = 0; i < 30; ++i) {
    json g = gun;
    g["name"] = "G" + std::to_string(i);
    // The copies differ only where the catalogue rules demand it: the first gun is free, and the
    // launcher sits at its fixed index and nowhere else.
    if (i == 0) g["price"] = 0;
    if (i == weapons::kLauncherGunIndex) g["shooter"] = "launcher";
    doc.push_back(g);
  }
  return doc;
}

TEST(GunCatalogue, TheShippedCatalogueHasThirtyGunsAFreeStarterAndTheLauncherAtFifteen) {
  const auto& guns = weapons::ShippedGunCatalogue();
  // ASSERT ends the test on a short list, because the lines below index into it.
  ASSERT_GE(guns.size(), 30u);
  EXPECT_EQ(guns[0].price, 0);
  EXPECT_NE(guns[0].shooter, ShooterKind::kLauncher);
  EXPECT_EQ(guns[weapons::kLauncherGunIndex].shooter, ShooterKind::kLauncher);
  int rifles = 0;
  // The comparison yields 0 or 1, so the sum counts the guns of that kind.
  for (const auto& g : guns) rifles += g.shooter == ShooterKind::kGeneric;
  EXPECT_GT(rifles, 0) << "scoped rifles are on offer too";
  EXPECT_FALSE(weapons::ShippedShopOffers().Grenadesprices.empty());
  EXPECT_FALSE(weapons::ShippedShopOffers().Launcherprices.empty());
}

// Each row holds one edit to a valid catalogue and the text its error must contain. The fragments
// are matched anywhere in the message, so some rows check the gun as well and others only the
// field and its allowed range.
TEST(GunCatalogue, ABrokenCatalogueIsRefusedWithTheGunAndTheField) {
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* expected;
  };
  // Numbers are picked at the edge of what is allowed. The guns have a clip of 30, so a clip_start
  // of 31 is one too many and the message gives the range 0..30; erasing the last gun leaves 29.
  // The nameless gun can be reported by index only.
  const Case cases[] = {
      {"missing field", [](json& d) { d[4].erase("clip"); }, "gun 4 (\"G4\"): \"clip\" is missing"},
      {"unknown shooter", [](json& d) { d[2]["shooter"] = "laser"; }, "gun 2 (\"G2\"): \"shooter\" must be"},
      {"launcher elsewhere", [](json& d) { d[3]["shooter"] = "launcher"; }, "gun 3 (\"G3\"): \"shooter\": the rocket launcher must be gun 15"},
      {"no launcher", [](json& d) { d[15]["shooter"] = "assault"; }, "gun 15 (\"G15\")"},
      {"empty clip size", [](json& d) { d[7]["clip"] = 0; }, "gun 7 (\"G7\"): \"clip\" is 0, outside 1.."},
      {"clip above its size", [](json& d) { d[7]["clip_start"] = 31; }, "\"clip_start\" is 31, outside 0..30"},
      {"fraction count", [](json& d) { d[1]["reserve"] = 2.5; }, "\"reserve\" must be a whole number"},
      {"bad vector", [](json& d) { d[1]["aim_position"] = {1, 2}; }, "\"aim_position\" must be [x, y, z]"},
      {"unknown field", [](json& d) { d[9]["colour"] = "red"; }, "gun 9 (\"G9\"): unknown field \"colour\""},
      {"paid starter", [](json& d) { d[0]["price"] = 5; }, "gun 0 (\"G0\"): \"price\" must be 0"},
      {"too few guns", [](json& d) { d.erase(d.size() - 1); }, "29 guns; the upgrade page needs at least 30"},
      {"no name", [](json& d) { d[6].erase("name"); }, "gun 6: \"name\" must be a non-empty text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row keeps one row's damage out of the next.
    json doc = ShippedJson();
    c.breakIt(doc);
    std::string error;
    EXPECT_FALSE(weapons::ParseGunCatalogue(doc.dump(), "guns.json", &error));
    // The name passed to the parser must lead the message, so that whoever edits the data knows
    // which file to open.
    EXPECT_NE(error.find("guns.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  std::string error;
  // The unbroken catalogue has to pass; otherwise the refusals above might come from the base data
  // and not from the edits.
  EXPECT_TRUE(weapons::ParseGunCatalogue(ShippedJson().dump(), "guns.json", &error)) << error;
  EXPECT_FALSE(weapons::ParseGunCatalogue("[{", "guns.json", &error));
  // Text that is not JSON has no gun or field to name, so the whole message is compared here.
  EXPECT_EQ(error, "guns.json: not valid JSON");
}

TEST(GunCatalogue, ABrokenShopListIsRefusedWithTheOfferAndTheField) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The rows cover a missing list, an empty list, a price below zero, a count of zero and an extra
  // key. In each the rest of the text is valid, so only the intended rule can be the cause. Offers
  // are numbered from 0 in the messages.
  const Case cases[] = {
      {R"({"grenades": [{"price": 10, "count": 1}]})", "\"rockets\" is missing"},
      {R"({"grenades": [], "rockets": [{"price": 1, "count": 1}]})", "\"grenades\" must be a non-empty array"},
      {R"({"grenades": [{"price": -1, "count": 1}], "rockets": [{"price": 1, "count": 1}]})", "\"grenades\" offer 0: \"price\" is -1"},
      {R"({"grenades": [{"price": 1, "count": 0}], "rockets": [{"price": 1, "count": 1}]})", "\"count\" is 0"},
      {R"({"grenades": [{"price": 1, "count": 1}], "rockets": [{"price": 1, "count": 1}], "x": 1})", "unknown field \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(weapons::ParseShopOffers(c.text, "shop.json", &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace weapons_test
