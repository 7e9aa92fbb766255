// The pause page of a level: restarting the level and switching the sound, by tapping the page's
// buttons as a player would.
#include <string>

#include "battle/saved_progress.h"
#include "menus/pages.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "support/level_scene.h"

using namespace platform;

namespace {

class PausePage : public testing_support::LevelScene {
 protected:
  void TearDown() override {
    menus::Settingspage::IsMute = false;
    AudioListener::SetVolume(1.0f);
    LevelScene::TearDown();
  }

  // Opens the pause page as its HUD button does.
  void Pause() {
    battle::UIcontrol::Obj->Showpauseset();
    Step();
  }

  static Text* Label(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    return go ? go->GetComponent<Text>() : nullptr;
  }
};

TEST_F(PausePage, RestartPlaysTheSameLevelAgainFromItsStartWithNothingPaidOrLost) {
  Load(3);
  battle::Upgradepage::Addcash(700);
  const int coins = battle::Upgradepage::CheckCash();
  const int unlocked = battle::Upgradepage::Unlockedlevelcount();
  // Some of the level played: a kill counted, the target shown.
  RunFor(2.0f);
  battle::UIcontrol::Noofenemieskilled = 2;
  Ref<battle::UIcontrol> before(battle::UIcontrol::Obj);

  Pause();
  EXPECT_EQ(Time::timeScale(), 0.0f);
  Tap("Restartbutton");
  RunFor(3.0f);  // the loading overlay loads the level scene again

  EXPECT_FALSE(before) << "the level's objects were built again";
  ASSERT_TRUE(battle::UIcontrol::Obj);
  EXPECT_EQ(battle::UIcontrol::Levelselected, 3);
  EXPECT_EQ(battle::UIcontrol::Noofenemieskilled, 0);
  EXPECT_EQ(Time::timeScale(), 1.0f) << "the new level does not start paused";
  EXPECT_FALSE(battle::UIcontrol::Obj->Pauseset->activeSelf());
  EXPECT_EQ(battle::Upgradepage::CheckCash(), coins);
  EXPECT_EQ(battle::Upgradepage::Unlockedlevelcount(), unlocked);
}

TEST_F(PausePage, TheSoundButtonShowsTheSoundsStateAndTurnsItOffAndOnAgain) {
  Load(1);
  Pause();
  ASSERT_NE(Label("Pausesoundlabel"), nullptr);
  const struct {
    const char* shown;
    float volume;
    bool muted;
  } steps[] = {{"SOUND: ON", 1.0f, false}, {"SOUND: OFF", 0.0f, true}, {"SOUND: ON", 1.0f, false}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) Tap("Pausesoundbutton");
    EXPECT_EQ(Label("Pausesoundlabel")->text(), steps[i].shown);
    EXPECT_EQ(AudioListener::volume(), steps[i].volume);
    EXPECT_EQ(menus::Settingspage::IsMute, steps[i].muted);
  }
  // Muted from the menu's sound page before the level: the page opens saying so.
  menus::Settingspage::IsMute = true;
  battle::UIcontrol::Obj->Hidepauseset();
  Step();
  Pause();
  EXPECT_EQ(Label("Pausesoundlabel")->text(), "SOUND: OFF");
}

}  // namespace
