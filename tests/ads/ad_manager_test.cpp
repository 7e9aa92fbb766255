/*
 * Drives a real ad manager and ad controller frame by frame, with fake popup pages, an in-memory
 * preference store and captured log lines. Tests shape the configuration record through
 * MakeManager, report pages and actions with RunActions, and then read fields, popup counters or
 * log text to see what was decided. Log messages serve as the trace of which branch ran, so
 * rewording them in the manager breaks tests here. The first Step starts the manager; from then on
 * game time, moved on by Step, decides ad delays and the opening of the menu.
 */
#include "ads/ad_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "ads/ad_controller.h"
#include "ads/popup_links.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_ad_network.h"
#include "platform/services/reachability.h"
#include "platform/services/screen.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace ads {
namespace {

using battle::Actiontype;
using battle::PageType;
using AdType = AdController::AdType;
namespace log = platform::log;

// A page that counts how often it was opened.
template <class Link>
class FakePopup : public platform::Component, public Link {
 public:
  int opened = 0;
  void Open() override { ++opened; }

 protected:
  // Publishing in Awake fills the slot through which the manager finds the page, so a test has to
  // make the fake before it reports a page. The slot is emptied on destruction so that it does not
  // keep pointing at a dead component.
  void Awake() override { battle::Published<Link>::Set(this, this); }
  void OnDestroy() override { battle::Published<Link>::Clear(this); }
};

class FakeReader : public platform::Component, public XMLReaderLink {
 public:
  bool loaded = false;
  bool IsXmlDataLoaded() const override { return loaded; }

 protected:
  void Awake() override { battle::Published<XMLReaderLink>::Set(this, this); }
  void OnDestroy() override { battle::Published<XMLReaderLink>::Clear(this); }
};

// A manager and controller on a fresh store, with a two-scene build list: 0 start-up (empty),
// 1 the menu (empty), 2 a level (empty).
class AdManagerTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    // A new in-memory store for each test keeps launch counts, the rated flag and similar
    // preferences from leaking from one test into the next.
    platform::PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    platform::Reachability::Set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    platform::SceneManager::AddToBuild("Startup", [](const platform::Scene&) {});
    platform::SceneManager::AddToBuild("Menu", [](const platform::Scene&) {});
    platform::SceneManager::AddToBuild("Level", [](const platform::Scene&) {});
  }
  void TearDown() override {
    platform::SetActiveAdProfiles({});
    platform::Reachability::Reset();
    log::SetEnabled(true);
    platform::PlayerPrefs::Use(nullptr);
  }
  // Creates the controller and the manager (created, not yet started) with `configure`
  // applied to the record before creation.
  template <class F>
  AdManager* MakeManager(F configure) {
    auto* controllerObject = Make("AdController");
    controllerObject->AddComponent<PersistAcrossScenes>();
    controller = controllerObject->AddComponent<AdController>();
    auto* go = Make("Ads");
    // The object stays inactive while the manager is added, which puts off its Awake until
    // SetActive(true) below; configure therefore edits the record before the manager wakes.
    go->SetActive(false);
    go->AddComponent<PersistAcrossScenes>();
    manager = go->AddComponent<AdManager>();
    configure(manager->M_Ad_Configs);
    go->SetActive(true);
    return manager;
  }
  AdManager* MakeManager() {
    return MakeManager([](Ad_Configs&) {});
  }
  // Runs frames until game time reaches `seconds`.
  void RunUntil(float seconds) {
    while (platform::Time::time() < seconds) Step();
  }
  AdController* controller = nullptr;
  AdManager* manager = nullptr;
};

// In these lists 1 stands for Admob, 2 for Lumen and 3 for IronSource, and an unknown number such
// as 7 adds nothing. The orders and counts differ by ad kind: Lumen is left out of the banner
// order, while IronSource stays in the rewarded order without being counted. So {2, 1, 3} gives
// three interstitial networks, a rewarded order of three with a count of 2, and a banner order of
// Admob and IronSource.
TEST_F(AdManagerTest, SetInitialAdIndexBuildsThePreferenceOrdersAndCountsFromTheRotationLists) {
  struct Case {
    std::vector<int> list;
    std::vector<AdType> interstitial;
    int interstitialCount;
    std::vector<AdType> rewarded;
    int rewardedCount;
    std::vector<AdType> banner;
    int bannerCount;
  };
  const std::vector<Case> cases = {
      {{1, 2},
       {AdType::Admob, AdType::Lumen},
       2,
       {AdType::Admob, AdType::Lumen},
       2,
       {AdType::Admob},
       1},
      {{3, 1},
       {AdType::IronSource, AdType::Admob},
       2,
       {AdType::IronSource, AdType::Admob},
       1,
       {AdType::IronSource, AdType::Admob},
       2},
      {{2, 1, 3},
       {AdType::Lumen, AdType::Admob, AdType::IronSource},
       3,
       {AdType::Lumen, AdType::Admob, AdType::IronSource},
       2,
       {AdType::Admob, AdType::IronSource},
       2},
      {{3}, {AdType::IronSource}, 1, {AdType::IronSource}, 0, {AdType::IronSource}, 1},
      {{}, {}, 0, {}, 0, {}, 0},
      {{7}, {}, 0, {}, 0, {}, 0},
  };
  MakeManager();
  for (const Case& c : cases) {
    auto& configs = manager->M_Ad_Configs;
    configs.RotationAdsList = configs.RotationVideoAdsList = configs.RotationBannerAdsList = c.list;
    // LastAdShownTime is expected at minus AdDelay, here -40, so that at time 0 the full delay
    // already counts as passed and the first ad need not wait.
    configs.AdDelay = 40;
    manager->AdIndexAtRAdsList = 0;
    manager->SetInitialAdIndex();
    SCOPED_TRACE(testing::PrintToString(c.list));
    EXPECT_EQ(controller->Interstital_Pref_Order, c.interstitial);
    EXPECT_EQ(controller->possibleInterstitialRequestTypeCount, c.interstitialCount);
    EXPECT_EQ(controller->Rewarded_Pref_Order, c.rewarded);
    EXPECT_EQ(controller->possibleRewardedRequestTypeCount, c.rewardedCount);
    EXPECT_EQ(controller->Banner_Pref_Order, c.banner);
    EXPECT_EQ(controller->possibleBannerRequestTypeCount, c.bannerCount);
    EXPECT_EQ(manager->AdIndexAtRAdsList, -1);
    EXPECT_EQ(manager->AdIndexAtVideoRAdsList, -1);
    // The banner index, unlike the other two, starts on the first entry, and the raw list decides
    // it: {7} yields no banner network but still gives 0.
    EXPECT_EQ(manager->AdIndexAtBannerAdsList, c.list.empty() ? -1 : 0);
    EXPECT_EQ(manager->M_Ad_Configs.LastAdShownTime, -40.0f);
    EXPECT_TRUE(manager->IsForceHideBannerAd);
  }
}

// The delay runs from the attempt, not from an ad that was shown. With AdDelay 90 the attempt at
// 20 s blocks until about 110 s: at 100 s only 80 s have passed and the action is turned away, at
// 111 s it is let through. The extra second leaves room for RunUntil, which can overrun its target
// by part of a frame.
TEST_F(AdManagerTest, AnAttemptWithNothingLoadedHoldsTheNextBackForAdDelaySeconds) {
  platform::AdProfiles noFill;
  noFill.admob.fill_rate = 0;
  platform::SetActiveAdProfiles(noFill);
  MakeManager([](Ad_Configs& c) { c.AdDelay = 90; });
  manager->IsMenuLoaded = true;               // start-up stays out: the networks stay as set
  Step();                                     // start
  manager->IsLaunchAdChecked = true;          // the launch action is reported by hand at 20 s below
  manager->RunActions(PageType::Menu, 1, 0);  // Menu_Play is on: pre-loads
  RunUntil(20);
  log::Capture capture;
  manager->RunActions(Actiontype::Launch_Ad, 1, 0);
  EXPECT_TRUE(capture.Contains("IIIIIIIIIIIII Show Admob Interstitial Ad"));
  EXPECT_EQ(controller->InterstitialsShown().at("Admob"), 0);
  RunUntil(100);
  capture.Clear();
  manager->RunActions(Actiontype::Lvl_Win, 3, 0);
  EXPECT_TRUE(
      capture.Contains(log::Level::kError, "------- Wait for addelay or Ads Not Activated"));
  EXPECT_FALSE(capture.Contains("Show Admob Interstitial Ad"));
  RunUntil(111);
  capture.Clear();
  manager->RunActions(Actiontype::Lvl_Win, 3, 0);
  EXPECT_TRUE(capture.Contains("IIIIIIIIIIIII Show Admob Interstitial Ad"));
  EXPECT_TRUE(capture.Contains(
      log::Level::kError,
      "------- RunActions ActionType=Lvl_Win Currentlevelnumber3::currentActionindex=4"));
}

// Ads switched off by the configuration: the pages that pre-load ask for nothing, the level does
// not even try, and the actions that show find nothing to show, however long the networks wait.
TEST_F(AdManagerTest, WithAdsSwitchedOffNoInterstitialIsRequestedOrShown) {
  MakeManager([](Ad_Configs& c) {
    c.IsAdsOn = 0;
    // No delay and every button entry active: neither a running delay nor a switched-off entry can
    // then be what holds the ads back.
    c.AdDelay = 0;
    for (auto& entry : c.M_Ad_ButtonAction) entry.IsActive = true;
  });
  manager->IsMenuLoaded = true;  // start-up stays out: the networks stay as set
  Step();                        // start
  manager->IsLaunchAdChecked = true;
  log::Capture capture;
  for (PageType page : {PageType::Menu, PageType::LvlSelection, PageType::Upgrade}) {
    manager->RunActions(page, 1, 0);
  }
  EXPECT_EQ(capture.Count("-------- IIIIIIIIIIIII Request Ad 111111"), 3u);
  capture.Clear();
  manager->RunActions(PageType::InGame, 1, 0);
  EXPECT_FALSE(capture.Contains("Request Ad 111111")) << "the level asks only with ads on";
  RunUntil(10);  // far longer than any network takes to load
  for (Actiontype action : {Actiontype::Launch_Ad, Actiontype::Lvl_Win, Actiontype::Lvl_Fail}) {
    manager->RunActions(action, 1, 0);
  }
  // The capture was last cleared after the three pages, so this check covers the level and the
  // three actions.
  EXPECT_FALSE(capture.Contains("Request Ad 2222222"));
  EXPECT_EQ(manager->AdIndexAtRAdsList, -1);
  EXPECT_EQ(capture.Count("------- Wait for addelay or Ads Not Activated"), 3u);
  for (const auto& [network, shown] : controller->InterstitialsShown()) {
    EXPECT_EQ(shown, 0) << network;
  }
}

TEST_F(AdManagerTest, TheLaunchAdEntryIsSwitchedOffByItsFirstUseEvenWhenNothingShows) {
  MakeManager();
  Step();
  log::Capture capture;
  manager->RunActions(Actiontype::Launch_Ad, 1, 0);  // before any request: nothing to show
  EXPECT_TRUE(capture.Contains("------- Wait for addelay or Ads Not Activated"));
  // Entry 0 of the button list belongs to the launch action. It goes inactive although no ad
  // appeared, so the second report further down does not get as far as the ShowAd line.
  EXPECT_FALSE(manager->M_Ad_Configs.M_Ad_ButtonAction[0].IsActive);
  manager->RunActions(PageType::InGame, 1, 0);
  capture.Clear();
  manager->RunActions(Actiontype::Launch_Ad, 1, 0);
  EXPECT_FALSE(capture.Contains("IIIIIIIIIIIII ShowAd"));
}

// Without a picture the menu page opens nothing but still clears the flag that hides the banner.
// With one, the first report opens the page and sets IsMenuAdShown, and the next report leaves the
// counter at 1.
TEST_F(AdManagerTest, TheMenuAdOpensOnceAndOnlyWithAPicture) {
  auto* page = Make("MenuAd")->AddComponent<FakePopup<MenuAdPageLink>>();
  MakeManager([](Ad_Configs& c) { c.IsMenuAdOn = 1; });
  manager->RunActions(PageType::Menu, 1, 0);
  EXPECT_EQ(page->opened, 0);
  EXPECT_FALSE(manager->IsForceHideBannerAd);
  manager->MenuAdTexture = "menu_ad.png";
  manager->RunActions(PageType::Menu, 1, 0);
  manager->RunActions(PageType::Menu, 1, 0);
  EXPECT_EQ(page->opened, 1);
  EXPECT_TRUE(manager->IsMenuAdShown);
}

// The counters are never reset, so each expected value is a running total. The rating prompt takes
// precedence over sharing on the same level, and the gift over the watch-to-unlock offer, which is
// why the first report for level 5 opens two of the four popups.
TEST_F(AdManagerTest, TheLevelPopupsOpenAtTheirConfiguredLevelsWithANetwork) {
  auto* rate = Make("Rate")->AddComponent<FakePopup<RatePageLink>>();
  auto* share = Make("Share")->AddComponent<FakePopup<SharePageLink>>();
  auto* gift = Make("Gift")->AddComponent<FakePopup<GiftBoxPopUpLink>>();
  auto* unlock = Make("Unlock")->AddComponent<FakePopup<WatchToUnlockPopUpLink>>();
  MakeManager([](Ad_Configs& c) {
    c.RatingPopInLevels = {5};
    c.SharingPopInLevels = {5};
    c.GiftPopInLevels = {5};
    c.WatchToUnlockPopList_LC = {5, 6};
    c.WatchToUnlockPopList_LF = {6};
  });
  // Rate and gift both on level 5; the gift stops the watch-to-unlock offer.
  manager->RunActions(PageType::LCPage, 5, 0);
  EXPECT_EQ(rate->opened, 1);
  EXPECT_EQ(gift->opened, 1);
  EXPECT_EQ(share->opened, 0);
  EXPECT_EQ(unlock->opened, 0);
  // Rated already: the share prompt instead.
  platform::PlayerPrefs::SetString("IsRated", "true");
  manager->RunActions(PageType::LCPage, 5, 0);
  EXPECT_EQ(rate->opened, 1);
  EXPECT_EQ(share->opened, 1);
  // Watch-to-unlock on level 6 until its offer was taken; on failure the flag is not read.
  manager->RunActions(PageType::LCPage, 6, 0);
  EXPECT_EQ(unlock->opened, 1);
  platform::PlayerPrefs::SetInt("UpgradeSingleItemWatch", 1);
  manager->RunActions(PageType::LCPage, 6, 0);
  EXPECT_EQ(unlock->opened, 1);
  manager->RunActions(PageType::LFPage, 6, 0);
  EXPECT_EQ(unlock->opened, 2);
  // Without a network nothing is offered.
  const int before = rate->opened + share->opened + gift->opened + unlock->opened;
  // Clearing both flags makes the rating prompt and the unlock offer due again, so the missing
  // network is what keeps the total unchanged.
  platform::PlayerPrefs::SetString("IsRated", "false");
  platform::PlayerPrefs::SetInt("UpgradeSingleItemWatch", 0);
  platform::Reachability::Reset();
  manager->RunActions(PageType::LCPage, 5, 0);
  manager->RunActions(PageType::LCPage, 6, 0);
  manager->RunActions(PageType::LFPage, 6, 0);
  EXPECT_EQ(rate->opened + share->opened + gift->opened + unlock->opened, before);
}

// No fake page is made here, so the rating and gift slots are empty although both are due on level
// 2, and the report must pass over them. Values outside the enums are logged and not recorded:
// PagesSeen holds just the LCPage report and ActionsSeen nothing.
TEST_F(AdManagerTest, PopupsWhoseSlotIsEmptyAreSkippedAndUnknownValuesRefused) {
  MakeManager([](Ad_Configs& c) {
    c.RatingPopInLevels = {2};
    c.GiftPopInLevels = {2};
  });
  log::Capture capture;
  manager->RunActions(PageType::LCPage, 2, 0);
  manager->RunActions(PageType(42), 1, 0);
  manager->RunActions(Actiontype(-1), 1, 0);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "page value 42 is not a page"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "action value -1 is not an action"));
  EXPECT_EQ(manager->PagesSeen().size(), 1u);
  EXPECT_TRUE(manager->ActionsSeen().empty());
}

// Adding 1 to INT_MAX would be signed overflow, which is undefined in C++, so the stored count
// stays where it is instead of wrapping to a negative number.
TEST_F(AdManagerTest, ALaunchCountAtTheIntLimitStaysThereWithAWarning) {
  platform::PlayerPrefs::SetInt("SessionCount", INT_MAX);
  MakeManager();
  log::Capture capture;
  Step();
  EXPECT_EQ(manager->SessionCount, INT_MAX);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("SessionCount"), INT_MAX);
  EXPECT_TRUE(capture.Contains(log::Level::kWarning, "SessionCount: 2147483647 launches counted"));
}

TEST_F(AdManagerTest, StartOpensTheMenuAfterThreeSecondsWithoutAConfiguration) {
  platform::PlayerPrefs::SetInt("SessionCount", 9);
  MakeManager();
  log::Capture capture;
  Step();
  EXPECT_TRUE(capture.Contains(log::Level::kError, "AdManager Start"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "LoadFirstscene 444444"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "openmenuscene waitTime=3"));
  EXPECT_EQ(platform::Screen::sleepTimeout, platform::Screen::kNeverSleep);
  // The field keeps the count read at start, 9, while the store already holds 10 for the next
  // launch.
  EXPECT_EQ(manager->SessionCount, 9);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("SessionCount"), 10);
  EXPECT_EQ(manager->gameObject()->name(), "AdManager");
  EXPECT_GE(manager->DummyLoadingvalue, 0.3f);
  EXPECT_LE(manager->DummyLoadingvalue, 0.7f);
  RunUntil(2.9f);
  EXPECT_FALSE(manager->IsMenuLoaded);
  RunUntil(3.2f);
  EXPECT_TRUE(manager->IsMenuLoaded);
  EXPECT_EQ(platform::SceneManager::GetActiveScene().buildIndex, 1);
  EXPECT_TRUE(capture.Contains("Pro :0"));
  // The launch action 3 s after the menu loaded, once per run, even after a level.
  EXPECT_TRUE(manager->ActionsSeen().empty());
  RunUntil(6.5f);
  EXPECT_EQ(manager->ActionsSeen().at("Launch_Ad"), 1);
  // Going to the level and back loads the menu a second time at about 6.5 s. Had that armed the
  // launch action again, it would have run by about 10 s, well before the check at 12 s.
  platform::SceneManager::LoadScene(2);
  Step();
  platform::SceneManager::LoadScene(1);
  RunUntil(12);
  EXPECT_EQ(manager->ActionsSeen().at("Launch_Ad"), 1);
  ASSERT_TRUE(AdManager::instance);
  ASSERT_TRUE(AdController::Instance);
}

TEST_F(AdManagerTest, AConfigurationAppliedOneSecondAfterStartOpensTheMenuAtOnce) {
  auto* reader = Make("XMLReader")->AddComponent<FakeReader>();
  MakeManager();
  Step();
  RunUntil(1);
  // At start the reader still said no, so the manager took the 3 s wait. The flag is flipped first
  // because LoadFirstScene asks the reader when it is called.
  reader->loaded = true;
  log::Capture capture;
  manager->LoadFirstScene();
  EXPECT_TRUE(capture.Contains(log::Level::kError, "LoadFirstscene 333333"));
  // Three frames are far less than the 2 s left of the ordinary wait, so the menu can only have
  // come from this call.
  Step(3);
  EXPECT_TRUE(manager->IsMenuLoaded);
  // Once the menu load started, a further call only hides the panel.
  capture.Clear();
  manager->LoadFirstScene();
  EXPECT_TRUE(capture.Contains("LoadFirstscene 1111111"));
  EXPECT_FALSE(capture.Contains("LoadFirstscene 2222"));
}

// One frame adds 0.001: 0.3749 becomes 0.3759, the bar takes that fraction as it is, and the text
// cuts 37.59 down to 37 where rounding would show 38. The values are set after the first Step
// because start picks its own stop, and a stop of 0.6 lies above the progress, so it still
// advances.
TEST_F(AdManagerTest, TheLoadingTextShowsTheSimulatedProgressTruncated) {
  auto* canvas = Make("Loading");
  auto* text = Make("LoadingTxt", &canvas->transform())->AddComponent<platform::Text>();
  auto* bar = Make("LoadingBar", &canvas->transform())->AddComponent<platform::Image>();
  MakeManager();
  manager->Loading = canvas;
  manager->LoadingTxt = text;
  manager->LoadingBar = bar;
  Step();
  manager->DummyLoadingvalue = 0.6f;
  manager->DummyLoadingPercentage = 0.3749f;
  Step();
  EXPECT_NEAR(manager->DummyLoadingPercentage, 0.3759f, 1e-5f);
  EXPECT_EQ(text->text(), "Loading 37%");
  EXPECT_NEAR(bar->fillAmount(), 0.3759f, 1e-5f);
}

TEST_F(AdManagerTest, TheMenuLoadShowsItsRealProgressOnceItPassesTheSimulatedStop) {
  auto* canvas = Make("Loading");
  canvas->AddComponent<PersistAcrossScenes>();  // the panel outlives start-up, as shipped
  auto* text = Make("LoadingTxt", &canvas->transform())->AddComponent<platform::Text>();
  auto* bar = Make("LoadingBar", &canvas->transform())->AddComponent<platform::Image>();
  MakeManager();
  manager->Loading = canvas;
  manager->LoadingTxt = text;
  manager->LoadingBar = bar;
  Step();
  manager->DummyLoadingvalue = 0.5f;
  std::vector<std::string> shown;
  // The time bound ends the loop if the menu never opens; the assertions then fail instead of the
  // test hanging.
  while (platform::SceneManager::GetActiveScene().buildIndex != 1 && platform::Time::time() < 5) {
    Step();
    if (shown.empty() || shown.back() != text->text()) shown.push_back(text->text());
  }
  // 3 s of simulated creep at 0.1 % a frame reach 15 %; the load then reports 0.3 (below the
  // stop, hidden), about 0.6 and about 0.9, which show.
  std::vector<int> percents;
  for (const std::string& t : shown)
    percents.push_back(std::stoi(t.substr(std::string("Loading ").size())));
  ASSERT_GE(percents.size(), 3u) << testing::PrintToString(shown);
  EXPECT_EQ(percents[percents.size() - 3], 15) << testing::PrintToString(shown);
  // A tolerance of 1 is needed because the text is truncated: a float a hair under 0.6 reads 59.
  EXPECT_NEAR(percents[percents.size() - 2], 60, 1) << testing::PrintToString(shown);
  EXPECT_NEAR(percents.back(), 90, 1) << testing::PrintToString(shown);
  EXPECT_NEAR(bar->fillAmount(), 0.9f, 0.01f);
  EXPECT_FALSE(canvas->activeSelf());
}

}  // namespace
}  // namespace ads
