/*
 * Checks the parser that turns JSON text into bot templates, and the table the program ships with.
 * Entry writes one object as text, with a chosen field replaced or left out, and the tests put
 * such objects in an array and parse it. Good input is judged by the parsed values, bad input by
 * the error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "bots/bot_data.h"
#include "bots/templates.h"

namespace {

using bots::ParseBotTemplates;

// One valid template whose field `name` has the text `value` instead (or is left out when
// `value` is empty).
std::string Entry(int number, const std::string& name = "", const std::string& value = "") {
  // The texts go into the JSON as they stand, so a string value has to bring its own quotes, as
  // "\"Smg\"" does.
  const std::pair<std::string, std::string> fields[] = {
      {"template", std::to_string(number)}, {"bullet", "\"Smg\""}, {"fire_interval", "0.1"},
      {"burst_shots", "4"}, {"burst_pause", "1.5"}, {"pellets", "1"}, {"spread", "3"},
      {"range", "35"}, {"damage_to_player", "1"}, {"shields", "0"}, {"cover", "true"},
      {"armour", "false"}, {"death_animation", "false"}, {"uniform", "[0.3, 0.3, 0.35]"},
      {"reaction_time", "0.5"}, {"aim_error", "0.3"}, {"aim_error_per_metre", "0.04"},
      {"aim_error_per_speed", "0.3"}, {"aim_settle_time", "1.2"}, {"aim_settled", "0.5"},
      {"recoil_per_shot", "0.25"}};
  std::string out = "{";
  for (const auto& [key, text] : fields) {
    const std::string& v = key == name ? value : text;
    if (v.empty()) continue;
    // The comma goes before a field, and only once something follows the opening brace, so leaving
    // out the first or last field still gives valid JSON.
    if (out.size() > 1) out += ", ";
    out += "\"" + key + "\": " + v;
  }
  return out + "}";
}

TEST(BotData, TheShippedTableGivesEveryTemplateItsKindAndAim) {
  const auto& shipped = bots::ShippedBotTemplates();
  ASSERT_EQ(shipped.size(), static_cast<size_t>(bots::kBotKinds));
  // Templates are numbered from 1 but stored from 0, so index 2 is template 3.
  EXPECT_EQ(shipped[2].bullet, bots::AIproperties::Bullettype::Sniper);
  for (const bots::BotTemplate& t : shipped) {
    EXPECT_GT(t.reactionTime, 0.0f) << "no bot fires the moment it sees someone";
    EXPECT_GT(t.aimErrorPerMetre, 0.0f) << "aim gets worse with distance";
  }
  std::string error;
  auto parsed = ParseBotTemplates("[" + Entry(1) + ", " + Entry(2, "bullet", "\"Shotgun\"") + "]",
                                  "bots.json", &error);
  ASSERT_TRUE(parsed) << error;
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[1].bullet, bots::AIproperties::Bullettype::Shotgun);
  EXPECT_FLOAT_EQ((*parsed)[0].aimErrorPerMetre, 0.04f);
  EXPECT_EQ((*parsed)[0].burstShots, 4);
  EXPECT_TRUE((*parsed)[0].cover);
}

TEST(BotData, BrokenTablesAreRejectedWithTheTemplateAndField) {
  struct Case {
    std::string json;
    std::string message;
  };
  // Template 1 is kept valid in the cases that break template 2, so the number in the message
  // shows that the parser names the entry at fault and not just the first one.
  const std::string one = Entry(1);
  const Case cases[] = {
      {"[" + one + ", " + Entry(2, "range", "\"far\"") + "]",
       "bots.json: template 2: \"range\" must be a number"},
      {"[" + one + ", " + Entry(2, "aim_settled", "1.5") + "]", "template 2: \"aim_settled\" is 1.5, outside 0..1"},
      {"[" + one + ", " + Entry(2, "reaction_time", "-0.1") + "]", "template 2: \"reaction_time\" is -0.1"},
      {"[" + one + ", " + Entry(2, "burst_shots", "2.5") + "]", "template 2: \"burst_shots\" must be a whole number"},
      {"[" + one + ", " + Entry(2, "bullet", "\"Laser\"") + "]", "template 2: \"bullet\" must name a bullet type"},
      {"[" + one + ", " + Entry(2, "cover", "1") + "]", "template 2: \"cover\" must be true or false"},
      {"[" + one + ", " + Entry(2, "uniform", "[0.1, 2, 0.1]") + "]", "template 2: \"uniform\" component 1"},
      {"[" + one + ", " + Entry(2, "aim_error", "") + "]", "template 2: \"aim_error\" is missing"},
      {"[" + one + ", " + Entry(3) + "]", "template 2: \"template\" is 3"},
      {"[" + Entry(1, "spread", "2, \"sperad\": 2") + "]", "template 1: unknown field \"sperad\""},
      {"[]", "holds no templates"},
      {"{}", "the top level must be an array"},
      {"[", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseBotTemplates(c.json, "bots.json", &error)) << c.json;
    // A fragment is enough to match, so most cases leave out the file name that the first case
    // checks.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

}  // namespace
