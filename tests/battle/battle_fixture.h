// A level controller with the pages and texts the tests read, fake bots, a fake page-action
// manager and a fake ground player, on an in-memory store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/links.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/graphic.h"
#include "support/fakes.h"
#include "support/stored_world.h"

namespace battle_test {

using namespace platform;
using battle::UIcontrol;

using testing_support::FakeBot;
using testing_support::FakeChopper;
using testing_support::FakePlayer;

// Records the calls as text in the order they arrive and shows nothing, so a test can compare the
// list with what it expects.
class FakeAds : public Component, public battle::AdManagerLink {
 public:
  std::vector<std::string> calls;
  // The callback of the latest video request. It is kept and not called here, so the test decides
  // when, and whether, the video ends; a second request replaces it.
  battle::RewardVideoCallback pending;
  void RunActions(battle::PageType page, int lvl, int score) override {
    // Page value 3 on level 5 with score 0 is recorded as "page 3 L5 0".
    calls.push_back("page " + std::to_string(static_cast<int>(page)) + " L" +
                    std::to_string(lvl) + " " + std::to_string(score));
  }
  void RunActions(battle::Actiontype action, int lvl, int score) override {
    calls.push_back("action " + std::to_string(static_cast<int>(action)) + " L" +
                    std::to_string(lvl) + " " + std::to_string(score));
  }
  void ShowMoreGames() override { calls.push_back("more games"); }
  void ShowRewardVideoWithCallback(battle::RewardVideoCallback cb) override {
    calls.push_back("video");
    pending = std::move(cb);
  }

 protected:
  // Publishes the fake under the link type on waking, so code that looks up the ad manager link
  // gets this object.
  void Awake() override { battle::Published<battle::AdManagerLink>::Set(this, this); }
};

class BattleWorld : public testing_support::StoredWorld {
 protected:
  // Filled by StartLevel; `ads` and `player` stay null when it is told to leave them out.
  UIcontrol* ui = nullptr;
  FakeAds* ads = nullptr;
  FakePlayer* player = nullptr;

  // A controller for level `level` with the tables of the edge cases.
  void StartLevel(int level, bool withAds = true, bool withPlayer = true) {
    // The level is a static field and is set before the controller exists, so the controller finds
    // it from its first moment.
    UIcontrol::Levelselected = level;
    // The scope stays open to the end of the function, over all the assignments below; new
    // references belong inside it.
    BuildScope scope;
    if (withAds) ads = Make("AdManager")->AddComponent<FakeAds>();
    if (withPlayer) player = Make("Player")->AddComponent<FakePlayer>();
    GameObject* go = Make("UIcontrol");
    ui = go->AddComponent<UIcontrol>();
    // The reward table has a leading 0 and the other three do not. Level 5 therefore finds its
    // reward of 300 at index 5, and its target of 3 at index 4.
    ui->LevelTargetValues = {5, 8, 10, 12, 3};
    ui->LevelEnemycountvalues = {6, 9, 12, 20, 16};
    ui->LevelHealthvalues = {50, 60, 70, 80, 90};
    ui->LevelRewardvalues = {0, 100, 150, 200, 250, 300};
    auto text = [&](const char* name) { return Ref<Text>(Make(name)->AddComponent<Text>()); };
    // Pages made with `on` false start hidden, so a page found active later was opened by the
    // controller.
    auto group = [&](const char* name, bool on) {
      GameObject* g = Make(name);
      g->SetActive(on);
      return Ref<GameObject>(g);
    };
    ui->Targettext = text("Targettext");
    ui->Alivetext = text("Alivetext");
    ui->Totalkills = text("Totalkills");
    ui->Totalheadshots = text("Totalheadshots");
    ui->Totalreward = text("Totalreward");
    ui->Nextbuttontext = text("Nextbuttontext");
    ui->Availablegrenadestext = text("Availablegrenadestext");
    ui->Totalcoinstext = text("Totalcoinstext");
    ui->Allcontrols = group("Allcontrols", true);
    ui->Flycontrolset = group("Flycontrolset", true);
    ui->Shootingcontrolset = group("Shootingcontrolset", true);
    ui->Levelcompleteset = group("Levelcompleteset", false);
    ui->Resumepageset = group("Resumepageset", false);
    ui->Pauseset = group("Pauseset", false);
    ui->Aliveenemieslesstext = group("Aliveenemieslesstext", false);
    ui->Loadingset = group("Loadingset", false);
    ui->Levelloadingset = group("Levelloadingset", false);
    ui->Levelcompletstarset = group("Levelcompletstarset", false);
    ui->Levelfailstarset = group("Levelfailstarset", false);
    ui->Healthvalue = Make("Healthvalue")->AddComponent<Image>();
    ui->Resumefillimg = Make("Resumefillimg")->AddComponent<Image>();
  }

  FakeBot* SpawnBot(bool aiTeam = true) {
    FakeBot* bot = Make("Bot")->AddComponent<FakeBot>();
    // The team is set after the component is added, so whatever the bot does while being added
    // sees the fake's default team.
    bot->aiTeam = aiTeam;
    return bot;
  }
};

}  // namespace battle_test
