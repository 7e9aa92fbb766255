/*
 * Runs three kinds of mission frame by frame: reaching a place, earning money and killing listed
 * enemies. Each keeps its step in ownState; Reset puts it back to the first step and
 * DoWorkingThings moves it on until it calls the inherited Finish or, for driving and killing,
 * possibly Fail. Progress messages go through two HUD helpers that do nothing while no HUD exists.
 * The kill mission needs LoadGenericSpecifics to run before its first working frame, since the
 * enemy positions it restores are recorded there.
 */
#include "sandbox/mission_kinds.h"

#include <fmt/format.h>

#include <cmath>

#include "sandbox/fp_character.h"
#include "sandbox/hud.h"
#include "sandbox/pedestrian.h"

namespace sandbox {

using namespace platform;

namespace {
MainHUD* Hud() { return MainHUD::instance.get(); }
void Specific(const std::string& text, float seconds) {
  if (Hud()) Hud()->ShowSpecificInformation(text, seconds);
}
void Minimal(const std::string& text, float seconds) {
  if (Hud()) Hud()->ShowMinimalInformation(text, seconds);
}
}  // namespace

// ------------------------------------------------------------------ drive to a place

void Mission_DriveToPlace::ShowTarget(bool on) {
  if (!placeToGo) return;
  placeToGo->SetActive(on);
  if (auto* indicator = placeToGo->GetComponent<MapIndicator>()) indicator->SetVisible(on);
}

void Mission_DriveToPlace::Reset() {
  ownState = cOwnState::driving;
  counterDriving = 0.0f;
  ShowTarget(false);
}

void Mission_DriveToPlace::DoWorkingThings() {
  if (ownState != cOwnState::driving) return;
  FPCharacter* character = FPCharacter::main.get();
  if (!character) return;
  const ControllableType type = character->controllableType();
  // On foot, the outcome depends on the time spent in vehicles that were not accepted: stepping
  // out after 1.5 seconds fails the mission, while after 0.6 seconds the player is only told to
  // take a car. Either way the count restarts from zero.
  if (type == ControllableType::human) {
    if (counterDriving > 1.0f) {
      Specific("You need to drive more time", 2.0f);
      ShowTarget(false);
      Fail();
    } else {
      Specific("Take a car", 2.0f);
    }
    counterDriving = 0.0f;
    return;
  }
  // The test sees land or air, not the exact vehicle, so weCanUseACar alone accepts whatever
  // reports itself as land.
  const bool accepted = ((weCanUseACar || weCanUseABike) && type == ControllableType::land) ||
                        ((weCanUseAPlane || weCanUseAnHelicopter) && type == ControllableType::air);
  ShowTarget(accepted);
  if (accepted) {
    if (!placeToGo) return;
    const Vector3 a = character->transform()->position();
    const Vector3 b = placeToGo->transform().position();
    // Height is left out, so flying over the target counts as reaching it. An offset of 3 in x and
    // 2 in z gives about 3.6, shown as 3 because the cast truncates, and ends the mission.
    const float distance = std::hypot(a.x - b.x, a.z - b.z);
    Specific(std::to_string(static_cast<int>(distance)) + " yards left", 1.0f);
    if (distance < 4.0f) {
      ShowTarget(false);
      ownState = cOwnState::finishing;
      Finish();
    }
    return;
  }
  if (weCanUseACar) Specific("This is not a car", 1.0f);
  if (weCanUseABike) Specific("This is not a bike", 1.0f);
  if (weCanUseAPlane) Specific("This is not a plane", 1.0f);
  if (weCanUseAnHelicopter) Specific("This is not an helicopter", 1.0f);
  counterDriving += Time::deltaTime();
}

// ------------------------------------------------------------------ earn money

void Mission_GetCash::Reset() { ownState = cOwnState::saveActualCash; }

void Mission_GetCash::DoWorkingThings() {
  const int money = MissionHandler::instance ? MissionHandler::instance->playerMoney() : 0;
  switch (ownState) {
    case cOwnState::saveActualCash:
      // The goal is relative to the money held now: 1200 in hand and a cashTarget of 2500 make
      // 3700, so at 3000 there are 700 left.
      actualCash = money;
      totalCashTarget = static_cast<float>(money + cashTarget);
      timeBeforeTakingMoreCash = 2.0f;
      ownState = cOwnState::takingMoreCash;
      break;
    case cOwnState::takingMoreCash: {
      if (timeBeforeTakingMoreCash > 0.0f) {
        timeBeforeTakingMoreCash -= Time::deltaTime();
        break;
      }
      const float remaining = totalCashTarget - static_cast<float>(money);
      if (remaining <= 0.0f) {
        ownState = cOwnState::finishing;
      } else {
        Minimal(fmt::format("{}", remaining) + "$ left!", 1.0f);
      }
      break;
    }
    case cOwnState::finishing:
      Finish();
      break;
  }
}

// ------------------------------------------------------------------ kill listed enemies

void Mission_KillSomeone::LoadGenericSpecifics() {
  GameObject* container = GameObject::Find("_MISSIONS_STUFF");
  if (!container) container = CreateGameObject("_MISSIONS_STUFF");
  enemyStartPositions.clear();
  crowdStartPositions.clear();
  // Null entries leave no gap in the recorded positions, so putEnemies must count the same way and
  // step its index for non-null enemies only.
  for (const auto& e : enemyList) {
    if (!e) continue;
    e->transform()->SetParent(&container->transform());
    enemyStartPositions.push_back(e->transform()->position());
  }
  for (const auto& c : crowdList) {
    if (!c) continue;
    c->transform()->SetParent(&container->transform());
    c->partOfMission = true;
    crowdStartPositions.push_back(c->transform()->position());
  }
}

void Mission_KillSomeone::Reset() {
  for (const auto& e : enemyList) {
    if (e) e->gameObject()->SetActive(false);
  }
  for (const auto& c : crowdList) {
    if (c) c->gameObject()->SetActive(false);
  }
  counterBeforeRealFinish = 4.0f;
  ownState = cOwnState::putEnemies;
}

void Mission_KillSomeone::DoWorkingThings() {
  switch (ownState) {
    case cOwnState::putEnemies: {
      size_t i = 0;
      for (const auto& e : enemyList) {
        if (!e) continue;
        e->gameObject()->SetActive(true);
        if (i < enemyStartPositions.size()) e->transform()->SetPosition(enemyStartPositions[i]);
        ++i;
        e->Resurrect("cOwnState.putEnemies A");
        // The icon of a dead enemy is removed in the next state, so a repeated mission has to add
        // it again; an enemy that kept its icon gets no second one.
        if (!e->GetComponent<MapIndicator>()) {
          auto* icon = e->gameObject()->AddComponent<MapIndicator>();
          icon->textureName =
              MissionHandler::instance ? MissionHandler::instance->genericEnemiesIndicator : "EnemyIcon";
        }
      }
      for (const auto& c : crowdList) {
        if (!c) continue;
        c->gameObject()->SetActive(true);
        c->Resurrect("cOwnState.putEnemies B");
      }
      ownState = cOwnState::lookForEnabledEnemies;
      break;
    }
    case cOwnState::lookForEnabledEnemies: {
      // Bystanders are checked before the enemies are counted, so a bystander who dies in the same
      // frame as the last enemy still fails the mission.
      for (const auto& c : crowdList) {
        if (c && c->GetDead()) {
          Fail();
          return;
        }
      }
      int alive = 0;
      // A switched-off enemy counts as dead, and an empty list goes straight to finishing.
      for (const auto& e : enemyList) {
        if (!e) continue;
        if (e->gameObject()->activeInHierarchy() && !e->GetDead()) {
          ++alive;
        } else if (auto* icon = e->GetComponent<MapIndicator>()) {
          icon->Remove();
        }
      }
      if (alive == 1) {
        Specific(informationTextForOneEnemy, 1.0f);
      } else if (alive > 1) {
        Specific(std::to_string(alive) + informationTextForMultipleEnemy, 1.0f);
      } else {
        ownState = cOwnState::finishing;
      }
      break;
    }
    case cOwnState::finishing:
      // Bystanders are no longer checked during this four-second wait.
      counterBeforeRealFinish -= Time::deltaTime();
      if (counterBeforeRealFinish <= 0.0f) {
        for (const auto& e : enemyList) {
          if (e) e->gameObject()->SetActive(false);
        }
        Finish();
      }
      break;
  }
}

}  // namespace sandbox
