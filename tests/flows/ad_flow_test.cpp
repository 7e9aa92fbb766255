// Rewarded videos in a played level: the program starts at its start-up scene, the menu opens
// and its launch ad comes and goes, then level 1 is played and its player dies and asks for a
// revive by video through the offer's button.
#include <gtest/gtest.h>

#include <functional>

#include "ads/ad_controller.h"
#include "ads/ad_page.h"
#include "ads/toast_handler.h"
#include "platform/services/local_ad_network.h"
#include "support/level_scene.h"

namespace {

using battle::UIcontrol;

class AdFlow : public testing_support::LevelScene {
 protected:
  void TearDown() override {
    platform::SetActiveAdProfiles({});
    LevelScene::TearDown();
  }
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds; t += testing_support::kFrame) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  static bool Shown(const char* name) {
    platform::GameObject* go = platform::GameObject::Find(name);
    return go && go->activeInHierarchy();
  }
  // Start-up, the menu and its launch ad (closed by its control when one shows), then level 1
  // with its ground player landed.
  player::playercontroller* StartLevelOne(const platform::AdProfiles& profiles) {
    platform::SetActiveAdProfiles(profiles);
    // A returning player: the first launch's welcome gift would stay over the level.
    platform::PlayerPrefs::SetInt("SessionCount", 1);
    platform::SceneManager::LoadScene(0);
    EXPECT_TRUE(
        RunUntil([] { return platform::SceneManager::GetActiveScene().name == "Menu"; }, 10));
    if (RunUntil([] { return Shown("Adclosebutton"); }, 4)) Tap("Adclosebutton");
    Step(2);
    Load(1);
    return Land();
  }
  // The player's health runs out; the revive offer opens and its button is pressed.
  void DieAndAskForTheVideo(player::playercontroller& player) {
    player.DamagePlayer(1000);
    ASSERT_TRUE(UIcontrol::Obj->Isresumepageopened);
    Tap("Revivebutton");
  }
};

TEST_F(AdFlow, APlayerWhoDiesTwiceIsRevivedByAVideoBothTimes) {
  player::playercontroller* player = StartLevelOne({});
  ASSERT_NE(player, nullptr);
  for (int death = 1; death <= 2; ++death) {
    SCOPED_TRACE(death);
    RunFor(1.5f);  // the next video loads 1 s after the last one closed
    DieAndAskForTheVideo(*player);
    ASSERT_TRUE(ads::AdPage::Current) << "the video covers the level";
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    RunFor(5.1f);  // watched to its end
    EXPECT_FALSE(ads::AdPage::Current);
    EXPECT_FALSE(UIcontrol::Obj->Isresumepageopened) << "revived";
    EXPECT_FALSE(player->IsDead);
    EXPECT_FLOAT_EQ(player->hitpoints, 50.0f);
    EXPECT_EQ(ads::AdController::Instance->RewardedVideosCompleted(), death);
  }
  EXPECT_FALSE(UIcontrol::Obj->Levelcompleteset->activeSelf());
}

TEST_F(AdFlow, WithNoNetworkFillingTheToastShowsAndTheOfferRunsOutIntoTheFailPage) {
  platform::AdProfiles noFill;
  noFill.admob.fill_rate = noFill.lumen.fill_rate = noFill.ironsource.fill_rate = 0;
  player::playercontroller* player = StartLevelOne(noFill);
  ASSERT_NE(player, nullptr);
  RunFor(1.5f);
  DieAndAskForTheVideo(*player);
  EXPECT_FALSE(ads::AdPage::Current);
  ASSERT_TRUE(ads::ToastHandler::Instance);
  EXPECT_TRUE(ads::ToastHandler::Instance->Panel->activeInHierarchy());
  EXPECT_EQ(ads::ToastHandler::Instance->ToastTxt->text(), "Reward Ad not available at this time");
  RunFor(5.1f);
  EXPECT_FALSE(UIcontrol::Obj->Isresumepageopened);
  EXPECT_TRUE(UIcontrol::Obj->Levelcompleteset->activeSelf());
  EXPECT_EQ(UIcontrol::Obj->Nextbuttontext->text(), "RETRY");
  EXPECT_EQ(ads::AdController::Instance->RewardedVideosCompleted(), 0);
}

}  // namespace
