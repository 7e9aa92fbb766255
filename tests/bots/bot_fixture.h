// A level controller with the tables the bots read, a fake ground player and helicopter, the
// bot templates, and a floor to land and walk on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/links.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/aiplayerflycontroller.h"
#include "bots/aiproperties.h"
#include "bots/spawning.h"
#include "bots/templates.h"
#include "platform/anim/animator.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "support/fakes.h"
#include "support/stored_world.h"

namespace bots_test {

using namespace platform;
using battle::UIcontrol;
using bots::AIproperties;

using testing_support::FakeChopper;
using testing_support::FakePlayer;

class BotWorld : public testing_support::StoredWorld {
 protected:
  UIcontrol* ui = nullptr;
  FakePlayer* player = nullptr;

  void SetUp() override {
    StoredWorld::SetUp();
    bots::RegisterBotTemplates();
    Physics::IgnoreLayerCollision(27, 27, true);
  }

  // Level 1 with `enemies` bots of `health`, `target` kills to win.
  void StartLevel(int enemies, int health = 100, int target = 5) {
    UIcontrol::Levelselected = 1;
    BuildScope scope;
    player = Make("Player")->AddComponent<FakePlayer>();
    ui = Make("UIcontrol")->AddComponent<UIcontrol>();
    ui->LevelTargetValues = {target};
    ui->LevelEnemycountvalues = {enemies};
    ui->LevelHealthvalues = {health};
    ui->LevelRewardvalues = {0, 100};
  }

  GameObject* Floor(float y = 0.0f, float half = 40.0f, int layer = 0) {
    GameObject* floor = Make("Floor");
    floor->SetLayer(layer);
    floor->SetTag("Ground");
    floor->transform().SetPosition({0, y - 0.5f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->SetSize({half * 2, 1, half * 2});
    box->SetWalkable(layer == 0);
    return floor;
  }

  // A ground bot of template `n` set up for `team`, as the spawner makes it.
  AIproperties* GroundBot(int n, AIproperties::Teamtype team, const Vector3& at = {0, 0, 0}) {
    GameObject* bot = Instantiate(Resources::Load("Character" + std::to_string(n)), at);
    auto* properties = bot->GetComponent<AIproperties>();
    properties->AIteamtype = team;
    properties->SetTeamsNow();
    return properties;
  }

  static HitBox* Box(AIproperties* bot, const char* part) {
    return bot->transform()->Find(part)->gameObject()->GetComponent<HitBox>();
  }
};

}  // namespace bots_test
