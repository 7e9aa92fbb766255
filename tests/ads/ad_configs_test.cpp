/*
 * Checks how the ad settings record is read from JSON text and how it is reset. The embedded
 * record must parse, and altered copies of it must be refused with a message that names the file
 * and the field. A refusal comes back as a false result plus a text in the error argument, so the
 * tests look at both. The reset test starts from the shipped values, overwrites some, and then
 * checks what InitValues puts back and what it leaves alone.
 */
#include "ads/ad_configs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace data {
extern const char kAdConfigsJson[];
}

namespace ads {
namespace {

using battle::Actiontype;
using battle::PageType;
using nlohmann::json;

TEST(AdConfigsTest, TheShippedRecordLoadsWithOneFlagPerActionAndPageInValueOrder) {
  std::string error;
  auto parsed = ParseAdConfigs(data::kAdConfigsJson, "ad_configs.json", &error);
  ASSERT_TRUE(parsed) << error;
  // Position i must hold the entry for enum value i, so code can index the list with the action
  // itself.
  for (int i = 0; i < kActionCount; ++i)
    EXPECT_EQ(parsed->M_Ad_ButtonAction[i].CurrentAction, Actiontype(i));
  for (int i = 0; i < kPageCount; ++i)
    EXPECT_EQ(parsed->M_Ad_BannerAtPage[i].CurrentPage, PageType(i));
  EXPECT_EQ(ShippedAdConfigs().AdDelay, parsed->AdDelay);
  EXPECT_STREQ(ActiontypeName(Actiontype::LC_Next), "LC_Next");
  EXPECT_STREQ(PageTypeName(PageType::Loading), "Loading");
  EXPECT_STREQ(PageTypeName(PageType(10)), "?");
}

TEST(AdConfigsTest, ADamagedRecordIsRefusedNamingTheFileAndTheField) {
  struct Case {
    const char* field;
    json value;  // null: the field is removed
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"AdDelay", nullptr, "field \"AdDelay\" is missing"},
      {"AdDelay", "90", "field \"AdDelay\" must be a whole number"},
      {"AdDelay", -1, "field \"AdDelay\" is -1"},
      {"IsAdsOn", 1.5, "field \"IsAdsOn\" must be a whole number"},
      {"CurrentVersion", 1, "field \"CurrentVersion\" must be a string"},
      {"RotationAdsList", json::array({1, "2"}), "field \"RotationAdsList\" entry 1"},
      {"MgLinkToList", json::array({3}), "field \"MgLinkToList\" entry 0 must be a string"},
      {"M_Ad_ButtonAction", json::array(), "must hold 9 entries"},
      {"M_Ad_BannerAtPage", nullptr, "field \"M_Ad_BannerAtPage\" is missing"},
      {"LastAdShownTime", "now", "field \"LastAdShownTime\" must be a number"},
  };
  for (const Case& c : cases) {
    // Parsed anew for each case, so one case's damage does not carry over into the next.
    json doc = json::parse(data::kAdConfigsJson);
    if (c.value.is_null()) {
      doc.erase(c.field);
    } else {
      doc[c.field] = c.value;
    }
    std::string error;
    EXPECT_FALSE(ParseAdConfigs(doc.dump(), "broken.json", &error)) << c.field;
    EXPECT_NE(error.find("broken.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  // Entries out of value order, without their switch, and text that is not JSON.
  json doc = json::parse(data::kAdConfigsJson);
  // Both entries stay well formed; entry 0 now holds action 1, and the order alone is wrong.
  std::swap(doc["M_Ad_ButtonAction"][0], doc["M_Ad_ButtonAction"][1]);
  std::string error;
  EXPECT_FALSE(ParseAdConfigs(doc.dump(), "f", &error));
  EXPECT_NE(error.find("entry 0 must have \"CurrentAction\": \"Launch_Ad\""), std::string::npos)
      << error;
  // Starts from the good text again, since the swapped actions would be a second reason to refuse.
  doc = json::parse(data::kAdConfigsJson);
  doc["M_Ad_BannerAtPage"][6].erase("IsActive");
  EXPECT_FALSE(ParseAdConfigs(doc.dump(), "f", &error));
  EXPECT_NE(error.find("\"M_Ad_BannerAtPage\" entry 6 must have \"IsActive\""), std::string::npos)
      << error;
  EXPECT_FALSE(ParseAdConfigs("{", "f", &error));
  // Compared whole: the error text is replaced by a new refusal, not added to the earlier one.
  EXPECT_EQ(error, "f: not valid JSON");
}

TEST(AdConfigsTest, InitValuesResetsEverythingButVersionCoinsPrioritiesAndStartLevel) {
  Ad_Configs c = ShippedAdConfigs();
  // Values unlike the defaults go in first, so a kept field and a reset one can be told apart.
  c.CurrentVersion = "7";
  c.GiftBoxCoinsList = {9};
  c.AdStartFromlvl = 4;
  c.MgLinkToList = {"x"};
  c.WatchToUnlockPopList_LF = {1};
  c.M_Ad_ButtonAction[0].IsActive = true;
  c.InitValues();
  EXPECT_EQ(c.AdDelay, 0);
  EXPECT_EQ(c.IsDebugOn, 1);
  EXPECT_EQ(c.RatingPopInLevels, (std::vector<int>{2, 5}));
  EXPECT_EQ(c.SharingPopInLevels, (std::vector<int>{50}));
  EXPECT_TRUE(c.WatchToUnlockPopList_LF.empty());
  EXPECT_TRUE(c.MgLinkToList.empty());
  // Entry 0 was switched on above, so this also proves that the reset switches entries off.
  for (int i = 0; i < kActionCount; ++i)
    EXPECT_EQ(c.M_Ad_ButtonAction[i].IsActive, i == 4 || i == 5) << i;
  for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(c.M_Ad_BannerAtPage[i].IsActive, i == 6) << i;
  EXPECT_EQ(c.RotationBannerAdsList, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.CurrentVersion, "7");
  EXPECT_EQ(c.GiftBoxCoinsList, (std::vector<int>{9}));
  EXPECT_EQ(c.AdStartFromlvl, 4);
}

}  // namespace
}  // namespace ads
