#include <string>

#include "battle/level_data.h"
#include "battle/uicontrol.h"
#include "bots/spawning.h"
#include "bots/templates.h"
#include "platform/physics/physics.h"
#include "platform/squadai/ai_target.h"
#include "scenes/ingame1.h"
#include "weapons/poolmanager.h"

namespace scenes {

using namespace platform;

namespace {

// The bot bullets' and effects' pool entries, filled where the weapons left them empty.
weapons::Poolmanager* BotPool(Ingame1Refs& refs) {
  weapons::Poolmanager* pool = nullptr;
  for (GameObject* object : Engine::Current().AllObjects()) {
    if ((pool = object->GetComponent<weapons::Poolmanager>())) break;
  }
  if (!pool) pool = CreateGameObject("Poolmanager")->AddComponent<weapons::Poolmanager>();
  refs.botpool = pool->gameObject();
  auto& entries = pool->Allbulletobjects;
  if (entries.size() < static_cast<size_t>(weapons::pool::kEntryCount)) {
    entries.resize(static_cast<size_t>(weapons::pool::kEntryCount));
  }
  for (int entry = 0; entry <= 8; ++entry) {
    auto& e = entries[static_cast<size_t>(entry)];
    if (e.Objecttoinstantiate) continue;
    e.Objecttoinstantiate = bots::BotBulletPrefab();
    e.Maximumvalue = 60;  // a wave of bots firing at once
  }
  struct Effect {
    int entry;
    const char* name;
    Color color;
  };
  for (const Effect& fx : {Effect{12, "Botmuzzleflash", {1, 0.8f, 0.3f, 1}},
                           Effect{13, "Bothiteffect", {0.6f, 0.1f, 0.1f, 1}},
                           Effect{14, "Botarmourhit", {0.9f, 0.9f, 0.6f, 1}}}) {
    auto& e = entries[static_cast<size_t>(fx.entry)];
    if (e.Objecttoinstantiate) continue;
    e.Objecttoinstantiate = bots::BotEffectPrefab(fx.name, fx.color, 0.15f);
    e.Maximumvalue = 30;
  }
  return pool;
}

}  // namespace

void BuildBotRig(Ingame1Refs& refs) {
  bots::RegisterBotTemplates();
  // A falling bot's own parts and the helicopters share layer 27 and never collide.
  Physics::IgnoreLayerCollision(27, 27, true);
  BotPool(refs);

  // The player is a target for both computer squads (the ground player's and the skydiver's
  // bodies, whichever is tagged "Player").
  // The skydiver is the player too until he lands: bots aim at him and their shot ray hurts
  // him through his ground controller.
  if (refs.skydiver) refs.skydiver->SetTag("Player");
  for (GameObject* object : Engine::Current().AllObjects()) {
    if (!object->CompareTag("Player")) continue;
    if (object->transform().parent() && object != refs.skydiver) continue;
    if (object->GetComponent<AITarget>()) continue;
    auto* target = object->AddComponent<AITarget>();
    target->teamNumber = 0;
    // Bots that see the player fight him first, unless a bot of the other squad is clearly
    // nearer (closer than the player's distance / 2.5).
    target->preference = 2.5f;
    target->aimOffset = {0.0f, 0.3f, 0.0f};
    target->eyeOffset = {0.0f, 0.7f, 0.0f};
  }

  const battle::LevelTables& levels = battle::ShippedLevelTables();
  Vector3 marker = levels.Markers.empty() ? Vector3(0.0f) : levels.Markers[0];
  const int level = battle::UIcontrol::Levelselected;
  if (level >= 1 && level <= levels.LevelCount()) marker = levels.Markers[static_cast<size_t>(level - 1)];

  if (refs.chopper) {
    Transform* chopper = &refs.chopper->transform();
    auto* spawner = refs.chopper->AddComponent<bots::CreateAIfromchopper>();
    for (int i = 0; i < 3; ++i) {
      GameObject* point = CreateGameObject("Spawnpoint" + std::to_string(i + 1), chopper);
      point->transform().SetLocalPosition({-2.5f + 2.5f * static_cast<float>(i), -3.0f, -2.0f});
      spawner->Points.emplace_back(point);
    }
    // The helicopter crosses the drop zone at 25 m/s, so a wave lands within about 400 m.
    spawner->Speed = 0.5f;
    spawner->Nextwavespeed = 0.5f;  // later waves land on the drop zone too
    refs.botspawner = spawner;
  }

  // Navigation only where the bots land and fight: the drop zone along the helicopter's path.
  GameObject* navigation = CreateGameObject("Botnavigation");
  auto* nav = navigation->AddComponent<bots::LevelNavigation>();
  nav->settings.cellSize = 0.5f;
  nav->settings.cellHeight = 0.25f;
  nav->settings.agentRadius = 0.4f;
  nav->settings.agentMaxClimb = 0.6f;
  nav->settings.maxAgents = 96;
  const Vector3 heading = refs.chopper ? refs.chopper->transform().forward() : vec3::kForward;
  bots::DropZoneBounds(marker, heading, 80.0f, 480.0f, 90.0f, -2.0f * kHillHeight - 5.0f, 40.0f,
                       nav->settings);
  refs.botnavigation = navigation;
}

}  // namespace scenes
