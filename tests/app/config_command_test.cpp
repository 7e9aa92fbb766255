// Runs `config check` in-process on the shipped example and on small broken documents.
#include "config_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "config/config_settings.h"
#include "config/loopback_server.h"
#include "platform/services/temp_folder.h"

namespace skydive {
namespace {

struct Result {
  int exitCode = -1;
  std::string out, err;
};

Result Check(std::vector<std::string> args) {
  CLI::App app;
  ConfigCommand command(app);
  args.insert(args.begin(), {"config", "check"});
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 reads from the back
  app.parse(reversed);
  std::ostringstream out, err;
  Result r;
  r.exitCode = command.Run(out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

const std::string kExample =
    std::string(SKYDIVE_SOURCE_DIR) + "/data/config/com.brightfield.skydive.xml";

TEST(ConfigCheckTest, TheShippedExampleIsAppliedWholeAndPrintedUnderTheRecordsFieldNames) {
  const Result r = Check({kExample, "--json", "--location", R"({"country":"Norway"})"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  for (const char* key : {"AdDelay", "LastAdShownTime", "RatingPopInLevels", "GiftBoxCoinsList",
                          "RotationAdsList", "LumenGameID", "IronSourceID", "networks_started"}) {
    EXPECT_TRUE(doc.contains(key)) << key;
  }
  EXPECT_EQ(doc["M_Ad_ButtonAction"].size(), 9u);
  EXPECT_EQ(doc["M_Ad_BannerAtPage"].size(), 10u);
  EXPECT_TRUE(doc["IsXmlDataLoaded"].get<bool>());
  EXPECT_EQ(doc["networks_started"], nlohmann::json({"Lumen", "IronSource"}));
  EXPECT_FALSE(doc.contains("error"));
}

TEST(ConfigCheckTest, ADocumentTheGameWouldNotApplyWholeExitsWithOneAndSaysWhere) {
  testing_support::TempFolder folder;
  struct Case {
    std::string text;
    std::string location;
    std::string section, attribute, value;
  };
  const std::vector<Case> cases = {
      {R"(<GameData PopUpLvls=""><PopUpLvls RateInLvls="2_x" ShareInLvls="1"/></GameData>)", "",
       "PopUpLvls", "RateInLvls", "2_x"},
      {R"(<GameData><IP On="1"/><AdType RotationType="1" RotationRewardType="1"/></GameData>)",
       "India", "", "", ""},
      {R"(<GameData><IP On="x"/></GameData>)", "", "IP", "On", "x"},
      {R"(<GameData AdIn=""><AdType RotationType="1" RotationRewardType="1"/><AdIn pages="1_1_1_1_1_1_1_1_1_1" BannerAdPages="1" AdsOn="1" MenuAdOn="1"/></GameData>)",
       "", "", "", ""},
      {"<GameData", "", "", "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto file = folder.path() / ("doc" + std::to_string(n++) + ".xml");
    std::ofstream(file) << c.text;
    const Result r = Check({file.string(), "--json", "--location", c.location});
    EXPECT_EQ(r.exitCode, 1) << c.text;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_FALSE(doc["IsXmlDataLoaded"].get<bool>() && !doc.contains("refused")) << c.text;
    if (!c.section.empty()) {
      ASSERT_TRUE(doc.contains("error")) << c.text;
      EXPECT_EQ(doc["error"]["section"], c.section);
      EXPECT_EQ(doc["error"]["attribute"], c.attribute);
      EXPECT_EQ(doc["error"]["value"], c.value);
    }
    EXPECT_FALSE(r.err.empty()) << c.text;  // the JSON form says it on stderr too
  }
}

TEST(ConfigCheckTest, ADocumentIsAlsoReadFromAnAddress) {
  testing_support::LoopbackServer server;
  std::ifstream in(kExample);
  std::stringstream text;
  text << in.rdbuf();
  server.Serve("/store/game.xml", text.str());
  const Result ok = Check({server.Url("/store/game.xml"), "--json", "--location", ""});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(nlohmann::json::parse(ok.out)["CurrentVersion"], "3");

  const Result missing = Check({server.Url("/store/none.xml"), "--json", "--location", ""});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(nlohmann::json::parse(missing.out)["error"]["message"].get<std::string>().find(
                "status 404"),
            std::string::npos);
}

}  // namespace
}  // namespace skydive
