// The bot templates of the level scene: skydiving bots "InitialCharacter1".."InitialCharacter10"
// and ground bots "Character1".."Character10" (ten soldier kinds: rifle, SMG, sniper, shotgun,
// dual guns, laser, six-shot, machine gun and an armoured rifleman), the bot bullet and effect
// templates of the pool, and the level's navigation bake.
#pragma once

#include <string>

#include "platform/core/core.h"
#include "platform/nav/nav.h"

namespace bots {

inline constexpr int kBotKinds = 10;

// Registers the twenty bot templates with Resources (again replaces them).
void RegisterBotTemplates();
// A bot bullet: a small fast body of the squad package, tagged to hurt "HitBox" bodies.
platform::Prefab BotBulletPrefab();
// A short-lived effect that switches itself off after `seconds`.
platform::Prefab BotEffectPrefab(std::string name, platform::Color color, float seconds);

// Bakes the level's nav mesh when it is created (after the scene's colliders are in place):
// only inside `settings`' bounds, so a small part of the field is baked at a fine cell size.
class LevelNavigation : public platform::Component {
 public:
  platform::NavMeshBuildSettings settings;
  bool baked = false;

 protected:
  void Awake() override;
};

// Bounds around the drop zone of a helicopter at `marker` heading along `forward`: from
// `behind` metres behind the marker to `ahead` metres ahead, `halfWidth` to each side, within
// the area falling bots are held to, from `bottom` to `top` metres of height.
void DropZoneBounds(const platform::Vector3& marker, const platform::Vector3& forward, float behind,
                    float ahead, float halfWidth, float bottom, float top,
                    platform::NavMeshBuildSettings& settings);

}  // namespace bots
