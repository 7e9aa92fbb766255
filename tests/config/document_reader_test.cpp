/*
 * Feeds short documents to ReadAllCommonXmlData and checks three results: the changed record, the
 * calls made to the targets, and the outcome. Read does this in its constructor, starting from the
 * record made by Before, so a test only supplies the body and the root's attributes. Some sections
 * count only if the root has an attribute of their name; others are read whenever present. A bad
 * value either ends the reading, with what was applied earlier left in place, or in the case of an
 * overlong flag list is refused while the reading goes on.
 */
#include "config/document_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace config {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::AllOf;
using ::testing::Ge;
using ::testing::Le;

// Records what the reading drives besides the record.
class RecordingTargets : public ReaderTargets {
 public:
  void SetInitialAdIndex() override { calls.push_back("SetInitialAdIndex"); }
  void StartLumen(const std::string& id) override { calls.push_back("Lumen " + id); }
  void StartIronSource(const std::string& id) override { calls.push_back("IronSource " + id); }
  void RestartMenuOpening() override { calls.push_back("RestartMenuOpening"); }
  void SetLogOutput(bool on) override { calls.push_back(on ? "log on" : "log off"); }
  // Replaces chance with a fixed cycle of 1 to 9 and then 1 again, so that gift amounts can be
  // computed exactly. These calls are not added to the list.
  int GiftStep() override { return 1 + (steps++ % 9); }
  void ResetMoreGamesPictures(int count) override {
    calls.push_back("pictures " + std::to_string(count));
  }
  // Kept in the order of the calls, which the tests compare directly or by looking at the last
  // entry.
  std::vector<std::string> calls;
  int steps = 0;
};

// A record whose every field differs from what the documents below write.
ads::Ad_Configs Before() {
  ads::Ad_Configs r;
  r.AdDelay = 90;
  r.CurrentVersion = "0";
  // The lists hold recognisable entries, so a test can tell a replaced list from one that was
  // appended to: the gift levels start with 6 and the unlock list with 3.
  r.RatingPopInLevels = {1, 1, 1, 1};
  r.GiftPopInLevels = {6};
  r.GiftBoxCoinsList = {100};
  r.WatchToUnlockPopList_LC = {3};
  // All buttons are off but number 5. A short flag list that leaves number 5 on has therefore not
  // touched the entries beyond its own length.
  for (auto& e : r.M_Ad_ButtonAction) e.IsActive = false;
  r.M_Ad_ButtonAction[5].IsActive = true;
  r.IsAdsOn = 1;
  r.IsMenuAdOn = 1;
  return r;
}

// The reading stops without this section, so bodies meant to reach the network keys, "Debug" or
// "moregames" include it.
constexpr const char* kAdType = R"(<AdType RotationType="1_2" RotationRewardType="1"/>)";

struct Read {
  // The members below are initialised before this body runs, so the record already has its
  // starting values. A body that is not well-formed XML fails the check here, before its results
  // can mislead.
  explicit Read(const std::string& body, const std::string& rootAttributes = "") {
    const std::string text = "<GameData " + rootAttributes + ">" + body + "</GameData>";
    EXPECT_TRUE(doc.load_string(text.c_str())) << text;
    outcome = ReadAllCommonXmlData(doc.child("GameData"), record, targets);
  }
  pugi::xml_document doc;
  ads::Ad_Configs record = Before();
  RecordingTargets targets;
  ReadOutcome outcome;
};

TEST(DocumentReaderTest, AGatedSectionIsAppliedOnlyWhenTheRootNamesIt) {
  {
    // The element is there but the root does not name it: it is passed over without being an
    // error, and the delay stays 90.
    Read r(std::string(R"(<Addelay Addelay="30" AdStartLvl="4"/>)") + kAdType);
    EXPECT_TRUE(r.outcome.complete);
    EXPECT_EQ(r.record.AdDelay, 90);
  }
  {
    // Only the presence of the root's attribute matters, so even "no" switches the section on. The
    // last ad time becomes the negative of the new delay, -30.
    Read r(std::string(R"(<Addelay Addelay="30" AdStartLvl="4"/>)") + kAdType, R"(Addelay="no")");
    EXPECT_EQ(r.record.AdDelay, 30);
    EXPECT_EQ(r.record.LastAdShownTime, -30.0f);
    EXPECT_EQ(r.record.AdStartFromlvl, 4);
  }
  {
    // An empty root attribute still names the section; the rate list is replaced whole.
    Read r(std::string(R"(<PopUpLvls RateInLvls="2_5_9" ShareInLvls="50"/>)") + kAdType,
           R"(PopUpLvls="")");
    EXPECT_TRUE(r.outcome.complete);
    EXPECT_THAT(r.record.RatingPopInLevels, ElementsAre(2, 5, 9));
    EXPECT_THAT(r.record.SharingPopInLevels, ElementsAre(50));
    EXPECT_THAT(r.record.GiftPopInLevels, ElementsAre(6));  // no "GiftInLvls": kept
  }
}

// The twenty amounts are for the section as a whole: two gift levels still give 1 + 20 = 21
// entries. With steps of 1 to 9 above a base of 500, they run from 600 to 1400.
TEST(DocumentReaderTest, GiftLevelsAreAppendedWithTwentyAmountsAHundredStepsAboveTheBase) {
  platform::log::Capture capture;
  Read r(std::string(R"(<PopUpLvls RateInLvls="2" ShareInLvls="3" GiftInLvls="8_16" GiftCoins="500"/>)") +
             kAdType,
         R"(PopUpLvls="1")");
  ASSERT_TRUE(r.outcome.complete);
  EXPECT_THAT(r.record.GiftPopInLevels, ElementsAre(6, 8, 16));
  ASSERT_EQ(r.record.GiftBoxCoinsList.size(), 21u);
  EXPECT_EQ(r.record.GiftBoxCoinsList[0], 100);
  // Leaves out the first entry, the 100 that was there before the reading.
  const std::vector<int> added(r.record.GiftBoxCoinsList.begin() + 1, r.record.GiftBoxCoinsList.end());
  EXPECT_THAT(added, Each(AllOf(Ge(600), Le(1400))));
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(added[i], 500 + 100 * (1 + int(i) % 9));
  EXPECT_TRUE(capture.Contains(platform::log::Level::kError, "GiftCoins=500"));
}

TEST(DocumentReaderTest, AShortFlagListChangesOnlyTheFirstEntriesAndALongOneIsRefused) {
  const std::string adIn = R"(<AdIn pages="1_1" BannerAdPages="0_0_0_0_0_0_0_0_0_0_1" AdsOn="1" MenuAdOn="1"/>)";
  platform::log::Capture capture;
  // "Debug" comes after "AdIn", so the recorded "log on" proves that the refused banner list did
  // not end the reading.
  Read r(std::string(kAdType) + adIn + R"(<Debug IsOn="1"/>)", R"(AdIn="")");
  EXPECT_TRUE(r.record.M_Ad_ButtonAction[0].IsActive);
  EXPECT_TRUE(r.record.M_Ad_ButtonAction[1].IsActive);
  EXPECT_TRUE(r.record.M_Ad_ButtonAction[5].IsActive);  // kept
  EXPECT_FALSE(r.record.M_Ad_ButtonAction[2].IsActive);
  // Eleven banner flags for ten pages: the attribute is refused, the reading goes on.
  EXPECT_TRUE(r.record.M_Ad_BannerAtPage[6].IsActive == Before().M_Ad_BannerAtPage[6].IsActive);
  ASSERT_EQ(r.outcome.refused.size(), 1u);
  EXPECT_EQ(r.outcome.refused[0].section, "AdIn");
  EXPECT_EQ(r.outcome.refused[0].attribute, "BannerAdPages");
  EXPECT_EQ(r.outcome.refused[0].value, "0_0_0_0_0_0_0_0_0_0_1");
  EXPECT_TRUE(r.outcome.complete);
  EXPECT_THAT(r.targets.calls, ::testing::Contains("log on"));
  EXPECT_TRUE(capture.Contains("BannerAdPages"));

  // The reverse case: ten page flags are too many for the buttons and are refused whole, so button
  // 0 stays off. The banner flag in the same element is still applied.
  Read ten(std::string(kAdType) + R"(<AdIn pages="1_1_1_1_1_1_1_1_1_1" BannerAdPages="1" AdsOn="1" MenuAdOn="1"/>)",
           R"(AdIn="")");
  ASSERT_EQ(ten.outcome.refused.size(), 1u);
  EXPECT_EQ(ten.outcome.refused[0].attribute, "pages");
  EXPECT_FALSE(ten.record.M_Ad_ButtonAction[0].IsActive);
  EXPECT_TRUE(ten.record.M_Ad_BannerAtPage[0].IsActive);
}

TEST(DocumentReaderTest, SwitchingAdsOrTheMenuAdOffRestartsTheMenuOpening) {
  struct Case {
    const char* adsOn;
    const char* menuAdOn;
    bool restarted;
  };
  // Either switch at 0 is enough for the restart. The calls are counted so that a second restart
  // would fail the test as well.
  for (const Case& c : {Case{"0", "1", true}, Case{"1", "0", true}, Case{"1", "1", false}}) {
    Read r(std::string(kAdType) + R"(<AdIn pages="0" BannerAdPages="0" AdsOn=")" + c.adsOn +
               R"(" MenuAdOn=")" + c.menuAdOn + R"("/>)",
           R"(AdIn="")");
    EXPECT_EQ(r.record.IsAdsOn, std::atoi(c.adsOn));
    EXPECT_EQ(r.record.IsMenuAdOn, std::atoi(c.menuAdOn));
    EXPECT_EQ(std::count(r.targets.calls.begin(), r.targets.calls.end(), "RestartMenuOpening"),
              c.restarted ? 1 : 0)
        << c.adsOn << " " << c.menuAdOn;
  }
}

TEST(DocumentReaderTest, MoreGamesPicturesCloseUpAndTakeAsManyTargetsAsThereArePictures) {
  // Pictures 2 and 5 close up to two entries. Targets are then taken from number 1 on, as many as
  // there are pictures, so "t1" and "t2" are used and "t3" is left out.
  Read r(std::string(kAdType) +
         R"(<moregames IsMgOn="1" mgImgLink2="B" mgImgLink5="E" mgLinkto1="t1" mgLinkto2="t2" mgLinkto3="t3"/>)");
  EXPECT_THAT(r.record.MgImgLinkList, ElementsAre("B", "E"));
  EXPECT_THAT(r.record.MgLinkToList, ElementsAre("t1", "t2"));
  EXPECT_EQ(r.targets.calls.back(), "pictures 2");

  // Without "IsMgOn" the section's picture is ignored, yet the targets are still told to reset,
  // with a count of 0.
  Read off(std::string(kAdType) + R"(<moregames mgImgLink1="A" mgLinkto1="t1"/>)");
  EXPECT_TRUE(off.record.MgImgLinkList.empty());
  EXPECT_EQ(off.targets.calls.back(), "pictures 0");
}

TEST(DocumentReaderTest, TheNetworksStartInDocumentOrderOnlyWhenTheReadingGetsThatFar) {
  // The initial ad index is set before either network starts, and the comparison of the full list
  // also rules out other calls.
  Read r(std::string(kAdType) + R"(<LumenAds ID="L1"/><IsAds ID="I1"/>)");
  EXPECT_THAT(r.targets.calls, ElementsAre("SetInitialAdIndex", "Lumen L1", "IronSource I1"));
  EXPECT_TRUE(r.outcome.lumenStarted && r.outcome.ironSourceStarted);

  // Without "AdType" the reading stops before the keys; the delay before it stays applied.
  platform::log::Capture capture;
  // The delay is read before "AdType" is missed, so it stays at 30: stopping does not undo earlier
  // sections. No call has reached the targets by then.
  Read missing(R"(<Addelay Addelay="30" AdStartLvl="1"/><LumenAds ID="L1"/><IsAds ID="I1"/>)",
               R"(Addelay="")");
  EXPECT_FALSE(missing.outcome.complete);
  ASSERT_TRUE(missing.outcome.stop);
  EXPECT_EQ(missing.outcome.stop->section, "AdType");
  EXPECT_EQ(missing.record.AdDelay, 30);
  EXPECT_TRUE(missing.targets.calls.empty());
  EXPECT_TRUE(capture.Contains(platform::log::Level::kError, "section \"AdType\""));
}

TEST(DocumentReaderTest, ABadValueStopsTheReadingNamingSectionAttributeAndValue) {
  struct Case {
    std::string body;
    std::string root;
    std::string section, attribute, value;
  };
  // Left open inside the "RateInLvls" value, so each row using it completes the value and closes
  // the element.
  const std::string pop = R"(<PopUpLvls ShareInLvls="1" RateInLvls=")";
  // Every piece of a list must be a whole number: a letter, a doubled or trailing underscore and a
  // leading space all stop the reading. So do trailing letters after a number and 99999999999,
  // which does not fit in an int. Missing attributes are reported by name, and a missing element
  // by its section.
  const std::vector<Case> cases = {
      {pop + R"(2_x_9"/>)", R"(PopUpLvls="")", "PopUpLvls", "RateInLvls", "2_x_9"},
      {pop + R"("/>)", R"(PopUpLvls="")", "PopUpLvls", "RateInLvls", ""},
      {pop + R"(1__2"/>)", R"(PopUpLvls="")", "PopUpLvls", "RateInLvls", "1__2"},
      {pop + R"(3_"/>)", R"(PopUpLvls="")", "PopUpLvls", "RateInLvls", "3_"},
      {pop + R"( 5"/>)", R"(PopUpLvls="")", "PopUpLvls", "RateInLvls", " 5"},
      {R"(<Addelay Addelay="90abc" AdStartLvl="1"/>)", R"(Addelay="")", "Addelay", "Addelay", "90abc"},
      {R"(<Addelay Addelay="99999999999" AdStartLvl="1"/>)", R"(Addelay="")", "Addelay", "Addelay",
       "99999999999"},
      {R"(<Addelay Addelay="5"/>)", R"(Addelay="")", "Addelay", "AdStartLvl", ""},
      {R"(<PopUpLvls RateInLvls="1" ShareInLvls="1" GiftInLvls="4"/>)", R"(PopUpLvls="")", "PopUpLvls",
       "GiftCoins", ""},
      {"", R"(Version="")", "Version", "", ""},
      {std::string(kAdType) + R"(<Debug IsOn="yes"/>)", "", "Debug", "IsOn", "yes"},
      {std::string(kAdType) + R"(<LumenAds/>)", "", "LumenAds", "ID", ""},
      {std::string(kAdType) + R"(<moregames IsMgOn="1.0"/>)", "", "moregames", "IsMgOn", "1.0"},
  };
  for (const Case& c : cases) {
    Read r(c.body, c.root);
    // Asserted, not merely expected, because the lines below read through the stop.
    ASSERT_TRUE(r.outcome.stop) << c.body;
    EXPECT_FALSE(r.outcome.complete);
    EXPECT_EQ(r.outcome.stop->section, c.section) << c.body;
    EXPECT_EQ(r.outcome.stop->attribute, c.attribute) << c.body;
    EXPECT_EQ(r.outcome.stop->value, c.value) << c.body;
  }
}

// The bytes 0xFF and 0xFE cannot occur in UTF-8. The XML parser lets them through, so the reader
// has to reject them itself when it takes a text.
TEST(DocumentReaderTest, ATextThatIsNotUtf8StopsTheReadingAndIsLoggedReadably) {
  struct Case {
    std::string body;
    std::string root;
    std::string section, attribute;
  };
  // "\xfe" "9": the digit is a character of its own, not part of the escape.
  const std::string bad = "v\xff\xfe" "9";
  const std::vector<Case> cases = {
      {"<Version Version=\"" + bad + "\"/>" + kAdType, R"(Version="")", "Version", "Version"},
      {std::string(kAdType) + "<LumenAds ID=\"" + bad + "\"/>", "", "LumenAds", "ID"},
      {std::string(kAdType) + "<moregames IsMgOn=\"1\" mgImgLink1=\"" + bad + "\"/>", "",
       "moregames", "mgImgLink1"},
  };
  for (const Case& c : cases) {
    platform::log::Capture capture;
    Read r(c.body, c.root);
    ASSERT_TRUE(r.outcome.stop) << c.section;
    EXPECT_FALSE(r.outcome.complete);
    EXPECT_EQ(r.outcome.stop->section, c.section);
    EXPECT_EQ(r.outcome.stop->attribute, c.attribute);
    // The outcome keeps the raw bytes, while the log line checked below shows them as escapes.
    EXPECT_EQ(r.outcome.stop->value, bad);
    // Nothing of the rejected text may reach the record or start a network, whichever section held
    // it.
    EXPECT_EQ(r.record.CurrentVersion, "0");
    EXPECT_TRUE(r.record.MgImgLinkList.empty());
    EXPECT_FALSE(r.outcome.lumenStarted);
    EXPECT_TRUE(capture.Contains(platform::log::Level::kError,
                                 "value \"v\\xff\\xfe9\": not valid UTF-8 text"))
        << c.section;
  }
}

TEST(DocumentReaderTest, AGatedWatchToUnlockSectionWithoutItsElementIsSkipped) {
  // Named by the root but absent from the body, this section is skipped and the reading completes.
  // "Version" in the same position stops the reading.
  Read r(kAdType, R"(WatchToUnlockPop="")");
  EXPECT_TRUE(r.outcome.complete);
  EXPECT_THAT(r.record.WatchToUnlockPopList_LC, ElementsAre(3));

  // The new levels are added behind the existing 3 and do not replace it, unlike the rating
  // levels.
  Read appended(std::string(R"(<WatchToUnlockPop LCCount="5_6" LFCount="2"/>)") + kAdType,
                R"(WatchToUnlockPop="")");
  EXPECT_THAT(appended.record.WatchToUnlockPopList_LC, ElementsAre(3, 5, 6));
  EXPECT_THAT(appended.record.WatchToUnlockPopList_LF, ElementsAre(2));
}

TEST(DocumentReaderTest, AnEqualVersionIsLoggedAndTheRestIsStillApplied) {
  platform::log::Capture capture;
  // "0" is the version the starting record already holds. The equality is only logged, and the
  // reading goes on to start Lumen.
  Read r(std::string(R"(<Version Version="0"/>)") + kAdType + R"(<LumenAds ID="L"/>)",
         R"(Version="")");
  EXPECT_TRUE(capture.Contains(platform::log::Level::kError, "BothVersions are same so returning"));
  EXPECT_TRUE(r.outcome.complete);
  EXPECT_TRUE(r.outcome.lumenStarted);
}

TEST(DocumentReaderTest, RotationListsAreReplacedAndTheOptionalOnesKeptWhenAbsent) {
  // Before does not set the banner and priority lists, so the values expected for them here are
  // the record's own defaults.
  Read r(R"(<AdType RotationType="3_1" RotationRewardType="2"/>)");
  EXPECT_THAT(r.record.RotationAdsList, ElementsAre(3, 1));
  EXPECT_THAT(r.record.RotationVideoAdsList, ElementsAre(2));
  EXPECT_THAT(r.record.RotationBannerAdsList, ElementsAre(1, 2));
  EXPECT_THAT(r.record.AdPriorityList, ElementsAre(1, 1, 1));
  // When present, the optional lists are replaced whole: two priorities leave a list of two, with
  // no third entry kept from the default.
  Read all(R"(<AdType RotationType="1" RotationRewardType="1" RotationBannerType="3" AdPriority="2_2"/>)");
  EXPECT_THAT(all.record.RotationBannerAdsList, ElementsAre(3));
  EXPECT_THAT(all.record.AdPriorityList, ElementsAre(2, 2));
}

}  // namespace
}  // namespace config
