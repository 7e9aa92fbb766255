// The promotions of the running game's main menu: the program starts at its start-up scene
// with a configuration store on loopback, and a player meets the more-games panel, the follow
// panel and the store and privacy buttons on the main menu.
#include "scenes/config_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ads/ad_manager.h"
#include "config/config_settings.h"
#include "config/loopback_server.h"
#include "config/page_links.h"
#include "config/png_samples.h"
#include "menus/menu_fixture.h"
#include "platform/services/application.h"
#include "platform/services/http.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_ad_network.h"

namespace scenes {
namespace {

using platform::PlayerPrefs;

class MenuPromotionsTest : public testing_support::MenuScene {
 protected:
  void SetUp() override {
    MenuScene::SetUp();
    platform::Application::Reset();
    // No network fills, so no launch ad covers the menu; a returning player, so no welcome gift.
    platform::AdProfiles noFill;
    noFill.admob.fill_rate = noFill.lumen.fill_rate = noFill.ironsource.fill_rate = 0;
    platform::SetActiveAdProfiles(noFill);
    PlayerPrefs::SetInt("SessionCount", 1);
    config::Settings().configUrl.clear();
    config::Settings().geoUrl.clear();
  }
  void TearDown() override {
    platform::Http::CancelAll();
    config::Settings() = config::RemoteSettings{};
    platform::SetActiveAdProfiles({});
    platform::Application::Reset();
    MenuScene::TearDown();
  }
  // Frames, each once the loopback server has answered, until `done` holds (at most `seconds`
  // of game time).
  bool SettleUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds; t += testing_support::kFrame) {
      if (done()) return true;
      testing_support::SettledFrames(engine, 1);
    }
    return done();
  }
  // From the start-up scene to the main menu.
  void StartToMenu() {
    platform::SceneManager::LoadScene(0);
    ASSERT_TRUE(SettleUntil(
        [] {
          return platform::SceneManager::GetActiveScene().name == "Menu" && Shown("Menuplaybutton");
        },
        10));
  }
  // The main menu hides behind the mode selection page and shows again.
  void LeaveAndReturn() {
    Tap("Menuplaybutton");
    RunFor(1.2f);
    ASSERT_FALSE(Shown("Menupage"));
    Tap("Modebackbutton");
    RunFor(1.5f);  // the page is in and the panel has grown to full size
    ASSERT_TRUE(Shown("Menuplaybutton"));
  }
  static std::string PictureShown() {
    platform::GameObject* go = platform::GameObject::Find("OtherGameImage");
    auto* image = go ? go->GetComponent<platform::RawImage>() : nullptr;
    return image && image->texture() ? image->texture()->name : "";
  }
};

TEST_F(MenuPromotionsTest, TheMainMenuShowsTheMoreGamesPicturesInTurnAndHidesWhileOneIsMissing) {
  testing_support::LoopbackServer server;
  const std::string shown = server.Url("/raceway.png"), missing = server.Url("/harbour.png");
  server.Serve("/raceway.png", testing_support::kTinyPng, 200, "image/png");
  server.Serve("/harbour.png", "gone", 404, "text/plain");
  server.Serve("/com.brightfield.skydive.xml",
               R"(<GameData><AdType RotationType="1" RotationRewardType="1"/><moregames IsMgOn="1" mgImgLink1=")" +
                   shown + R"(" mgImgLink2=")" + missing +
                   R"(" mgLinkto1="market://details?id=raceway" mgLinkto2="market://details?id=harbour"/></GameData>)");
  config::Settings().configUrl = server.Url("/");
  StartToMenu();
  auto* manager = ads::AdManager::instance.get();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(SettleUntil([&] { return server.Hits("/harbour.png") == 1; }, 5));
  testing_support::SettledFrames(engine, 2);
  ASSERT_EQ(manager->MgImgList.size(), 2u);
  ASSERT_FALSE(manager->MgImgList[0].empty());

  // Each showing of the main menu moves to the next picture; the missing one hides the panel.
  int previous = PlayerPrefs::GetInt("LastShownMGIndex", -1);
  for (int round = 0; round < 4; ++round) {
    LeaveAndReturn();
    const int index = PlayerPrefs::GetInt("LastShownMGIndex", -1);
    EXPECT_EQ(index, (previous + 1) % 2) << "round " << round;
    EXPECT_EQ(Shown("OtherGamePanel"), index == 0) << "round " << round;
    if (index == 0) {
      EXPECT_EQ(PictureShown(), shown) << "round " << round;
    }
    previous = index;
  }

  // The picture opens its app's page and the panel goes.
  if (!Shown("OtherGamePanel")) LeaveAndReturn();
  ASSERT_TRUE(Shown("OtherGamePanel"));
  Tap("OtherGameImage");
  ASSERT_FALSE(platform::Application::OpenedUrls().empty());
  EXPECT_EQ(platform::Application::OpenedUrls().back(), "market://details?id=raceway");
  EXPECT_FALSE(Shown("OtherGamePanel"));
}

TEST_F(MenuPromotionsTest, TheMainMenusFollowStoreAndPrivacyButtonsOpenTheirPages) {
  StartToMenu();
  const auto& links = config::ShippedPageLinks().pages;
  ASSERT_FALSE(Shown("SocialBtnsPanel"));
  Tap("Menufollowbutton");
  ASSERT_TRUE(Shown("FacebookBtn"));
  Tap("FacebookBtn");
  EXPECT_EQ(platform::Application::OpenedUrls().back(), links.FacebookPage);
  EXPECT_EQ(PlayerPrefs::GetString("FacebookUsed", "false"), "true");
  EXPECT_TRUE(Shown("YoutubeBtn")) << "the next network not followed yet";
  Tap("SocialBtnsCloseBtn");
  EXPECT_FALSE(Shown("SocialBtnsPanel"));

  // The follow panel goes with the main menu when it is left open.
  Tap("Menufollowbutton");
  ASSERT_TRUE(Shown("SocialBtnsPanel"));
  Tap("Menuplaybutton");
  RunFor(1.2f);
  EXPECT_FALSE(Shown("SocialBtnsPanel"));
  Tap("Modebackbutton");
  RunFor(0.5f);

  struct Case {
    const char* button;
    std::string page;
  };
  for (const Case& c : {Case{"Menumoregamesbutton", links.KorvelStorePage},
                        Case{"Menuprivacybutton", links.KorvelPrivacyPage}}) {
    const int clicks = Clicks();
    Tap(c.button);
    EXPECT_EQ(platform::Application::OpenedUrls().back(), c.page) << c.button;
    EXPECT_EQ(Clicks(), clicks + 1) << c.button;
  }
}

}  // namespace
}  // namespace scenes
