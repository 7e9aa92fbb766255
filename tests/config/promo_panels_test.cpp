/*
 * Checks what the advert manager and its promotion panels show, store and open. The fixture puts
 * an ads::AdManager over a fresh memory store; each test fills in the manager's links and
 * settings, builds the panels it needs, then opens or clicks them. Results are read from
 * PlayerPrefs, the active flags of the game objects and the URLs recorded by
 * platform::Application. Store and URL list are reached through static calls, so SetUp and
 * TearDown reset both.
 */
#include "config/promo_panels.h"

#include <gtest/gtest.h>

#include <climits>

#include "ads/ad_manager.h"
#include "battle/saved_progress.h"
#include "config/xml_reader.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/kv_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "support/test_world.h"

namespace config {
namespace {

using platform::PlayerPrefs;

class PromoPanelsTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    platform::Application::Reset();
    PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    manager = Make("AdManager")->AddComponent<ads::AdManager>();
    manager->M_Ad_Configs.IsMenuAdOn = 0;  // the menu report below opens nothing by itself
  }
  void TearDown() override {
    PlayerPrefs::Use(nullptr);
    platform::Application::Reset();
  }
  ads::AdManager* manager = nullptr;
};

// Opening moves from the stored index to the next one and stores that. With three pictures 0 gives
// 1 and 2 wraps to 0; -1, 7 and INT_MAX, where adding one would overflow, also end at 0. Index 1
// is stored although its empty picture keeps the panel hidden, so the next opening goes on to 2.
TEST_F(PromoPanelsTest, TheMoreGamesPanelShowsTheNextPictureAndHidesWhileItHasNotArrived) {
  manager->M_Ad_Configs.MgImgLinkList = {"a", "b", "c"};
  manager->M_Ad_Configs.MgLinkToList = {"market://details?id=a", "market://details?id=b"};
  manager->MgImgList = {"a", "", "c"};
  struct Case {
    int stored;
    int shown;   // stored and shown next
    bool visible;
  };
  for (const Case& c : {Case{2, 0, true}, Case{-1, 0, true}, Case{0, 1, false}, Case{1, 2, true},
                        Case{7, 0, true}, Case{INT_MAX, 0, true}}) {
    PlayerPrefs::SetInt("LastShownMGIndex", c.stored);
    platform::GameObject* panel = Make("MoreGames");
    // The component is added while the panel is inactive, so SetActive(true) below is the opening
    // under test; the checks follow it without a frame between.
    panel->SetActive(false);
    auto* more = panel->AddComponent<OtherGameController>();
    panel->SetActive(true);
    EXPECT_EQ(PlayerPrefs::GetInt("LastShownMGIndex"), c.shown) << c.stored;
    EXPECT_EQ(more->OtherGameIndex, c.shown) << c.stored;
    EXPECT_EQ(panel->activeSelf(), c.visible) << c.stored;
    platform::Destroy(panel);
    Step();
  }
}

TEST_F(PromoPanelsTest, AMoreGamesClickOpensItsTargetAndATargetOfAnotherSchemeIsRefused) {
  manager->M_Ad_Configs.MgImgLinkList = {"a", "b"};
  manager->M_Ad_Configs.MgLinkToList = {"market://details?id=a", "file:///etc/passwd"};
  manager->MgImgList = {"a", "b"};
  platform::GameObject* panel = Make("MoreGames");
  auto* more = panel->AddComponent<OtherGameController>();
  more->OtherGameIndex = 0;
  more->MGBtnClick();
  more->OtherGameIndex = 1;
  more->MGBtnClick();
  EXPECT_EQ(platform::Application::OpenedUrls(), (std::vector<std::string>{"market://details?id=a"}));
  EXPECT_FALSE(panel->activeSelf());
}

// Networks are numbered 0 to 3 in the order of kKeys below. The stored number is where the search
// starts; after a hit it becomes the shown number plus one.
struct SocialCase {
  int stored;                  // "ScocialBtnType" before opening
  std::vector<int> followed;   // networks already followed
  int shown;                   // button shown, -1 none
  int storedAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case instead of
// raw bytes, so it must stay in the namespace of SocialCase.
void PrintTo(const SocialCase& c, std::ostream* os) {
  *os << "stored " << c.stored << ", shown " << c.shown;
}

class SocialOrderTest : public PromoPanelsTest, public ::testing::WithParamInterface<SocialCase> {};

TEST_P(SocialOrderTest, EachOpeningShowsTheNextNetworkNotYetFollowed) {
  static const char* kKeys[4] = {"FacebookUsed", "YoutubeUsed", "TwitterUsed", "InstagramUsed"};
  const SocialCase& c = GetParam();
  PlayerPrefs::SetInt("ScocialBtnType", c.stored);
  for (int k : c.followed) PlayerPrefs::SetString(kKeys[k], "true");
  auto* social = Make("Social")->AddComponent<SocialBtnsController>();
  platform::GameObject* buttons[4];
  const char* names[4] = {"Fb", "Yt", "Tw", "In"};
  for (int k = 0; k < 4; ++k) buttons[k] = Make(names[k]);
  social->FacebookBtn = buttons[0];
  social->YoutubeBtn = buttons[1];
  social->TwitterBtn = buttons[2];
  social->InstagramBtn = buttons[3];
  manager->ShowSocialBtns();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(buttons[k]->activeSelf(), k == c.shown) << k;
  EXPECT_EQ(social->IsFoundPossibility, c.shown >= 0);
  EXPECT_EQ(PlayerPrefs::GetInt("ScocialBtnType"), c.storedAfter);
}

// Stored 3 shows 3 and leaves 4, which wraps to 0 at the next opening. From 2, with 2 and 3
// followed, the search passes the end and finds 0. With all four followed no button is on and the
// stored 0 stays.
INSTANTIATE_TEST_SUITE_P(Cases, SocialOrderTest,
                         ::testing::Values(SocialCase{3, {}, 3, 4}, SocialCase{4, {}, 0, 1},
                                           SocialCase{1, {1}, 2, 3},
                                           SocialCase{0, {0, 1, 2, 3}, -1, 0},
                                           SocialCase{2, {2, 3}, 0, 1},
                                           SocialCase{-2147483647, {}, 0, 1}));

TEST_F(PromoPanelsTest, AFollowStoresItsKeyOpensThePageAndPaysOnlyARewardAboveZero) {
  manager->PageLinks.TwitterPage = "https://127.0.0.1/twitter";
  manager->PageLinks.FacebookPage = "https://127.0.0.1/facebook";
  const int before = battle::Upgradepage::CheckCash();
  manager->TwitterFollow(0);
  EXPECT_EQ(PlayerPrefs::GetString("TwitterUsed", "false"), "true");
  manager->FBLike(300);
  EXPECT_EQ(PlayerPrefs::GetString("FacebookUsed", "false"), "true");
  // The reward comes about two seconds after the click: nothing at 1.9 seconds, all of it at 2.1.
  // A gain of exactly 300 also shows that the follow with reward 0 added nothing.
  RunFor(1.9f);
  EXPECT_EQ(battle::Upgradepage::CheckCash(), before);
  RunFor(0.2f);
  EXPECT_EQ(battle::Upgradepage::CheckCash(), before + 300);
  EXPECT_EQ(platform::Application::OpenedUrls(),
            (std::vector<std::string>{"https://127.0.0.1/twitter", "https://127.0.0.1/facebook"}));
}

// The first two calls use the publisher the manager starts with, the last two the one set in
// between; four calls leave three opened URLs.
TEST_F(PromoPanelsTest, TheStoreAndPrivacyPagesFollowThePublisher) {
  manager->PageLinks.KorvelStorePage = "market://search?q=pub:K";
  manager->PageLinks.DunmoorStorePage = "market://search?q=pub:D";
  manager->PageLinks.KorvelPrivacyPage = "https://127.0.0.1/k";
  manager->PageLinks.DunmoorPrivacyPage = "javascript:alert(1)";
  manager->ShowMoreGames();
  manager->PrivayPolicyClick();
  manager->m_publisher = ads::AdManager::e_publisher::Dunmoor;
  manager->ShowMoreGames();
  manager->PrivayPolicyClick();  // refused: not a web or store address
  EXPECT_EQ(platform::Application::OpenedUrls(),
            (std::vector<std::string>{"market://search?q=pub:K", "https://127.0.0.1/k",
                                      "market://search?q=pub:D"}));
}

TEST_F(PromoPanelsTest, TheMenuAdOpensAfterItsDelayAndClosingReportsTheMenuAgain) {
  manager->menuAdDelay = 1;
  manager->M_Ad_Configs.MenuAdLinkTo = "market://details?id=promo";
  platform::GameObject* holder = Make("MenuAdPage");
  auto* page = holder->AddComponent<MenuAdPage>();
  platform::GameObject* panel = Make("Panel", &holder->transform());
  panel->SetActive(false);
  platform::GameObject* picture = Make("Img", &panel->transform());
  platform::GameObject* close = Make("Close", &panel->transform());
  page->Panel = panel;
  page->MenuAdImg = picture->AddComponent<platform::RawImage>();
  page->CloseBtn = close;
  manager->M_Ad_Configs.IsMenuAdOn = 1;
  manager->MenuAdTexture = "promo";
  manager->RunActions(ads::AdManager::PageType::Menu, 1, 0);
  // The flag is set as soon as the menu is reported, while the panel itself appears only after
  // menuAdDelay, between 0.9 and 1.1 seconds.
  EXPECT_TRUE(manager->IsMenuAdShown);
  RunFor(0.9f);
  EXPECT_FALSE(panel->activeSelf());
  RunFor(0.2f);
  EXPECT_TRUE(panel->activeSelf());
  // The fade runs on unscaled time: it completes with the game paused.
  platform::Time::SetTimeScale(0);
  RunFor(1.1f);
  EXPECT_FLOAT_EQ(page->MenuAdImg->color().a, 1.0f);
  // The time scale is set through a static call and this fixture's TearDown does not touch it, so
  // the test puts it back itself.
  platform::Time::SetTimeScale(1);
  page->MenuAdClick();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(platform::Application::OpenedUrls(), (std::vector<std::string>{"market://details?id=promo"}));
  // One count is from RunActions above, the other from the report made on closing.
  EXPECT_EQ(manager->PagesSeen().at("Menu"), 2);
}

}  // namespace
}  // namespace config
