// The level scene "Ingame1": the combat zone (terrain tagged "Ground", buildings with roofs,
// water, the 30 helicopter markers), the player's helicopter, the level controller with every
// in-level page, level placement, the tutorials and the loading overlay.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace battle {
class UIcontrol;
}
namespace player {
class Playerflycontroller;
class playercontroller;
}  // namespace player

namespace scenes {

inline constexpr const char* kIngame1 = "Ingame1";

// Scene-editor values of the world: the playing field is kFieldSize metres square around the
// origin; the terrain rises and falls by at most kHillHeight.
inline constexpr float kFieldSize = 1600.0f;
inline constexpr float kHillHeight = 6.0f;

// Height of the terrain surface at (x, z), metres.
float TerrainHeight(float x, float z);

// An area of the ground plan, metres: x within [minX, maxX], z within [minZ, maxZ].
struct GroundRect {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  bool Overlaps(const GroundRect& o) const {
    return minX < o.maxX && o.minX < maxX && minZ < o.maxZ && o.minZ < maxZ;
  }
};

// Where a level's bots come down: the strip under the helicopter's flight from the level's
// marker (it flies along +z at 25 m/s and drops a wave of at most 15 bots within about
// 470 m), kDropHalfWidth to each side of its line.
inline constexpr float kDropHalfWidth = 15.0f;
inline constexpr float kDropBehind = 10.0f;
inline constexpr float kDropAhead = 480.0f;
GroundRect DropZone(const platform::Vector3& marker);
// The lake west of the centre (tagged "Water").
inline constexpr GroundRect kLake{-510.0f, -330.0f, -450.0f, -310.0f};

// The objects later builders (player rig, bots) wire themselves to.
struct Ingame1Refs {
  platform::GameObject* terrain = nullptr;
  platform::GameObject* chopper = nullptr;
  platform::GameObject* hud = nullptr;
  platform::GameObject* flycontrolset = nullptr;
  platform::GameObject* shootingcontrolset = nullptr;
  battle::UIcontrol* uicontrol = nullptr;
  // ---- filled by BuildPlayerRig (player_rig.cpp)
  platform::GameObject* skydiver = nullptr;           // in the helicopter until the jump
  player::Playerflycontroller* skydive = nullptr;
  platform::GameObject* groundplayer = nullptr;       // inactive until the landing
  player::playercontroller* ground = nullptr;         // guns go into ground->Allguns
  platform::GameObject* lookcamera = nullptr;         // main camera of the ground player
  platform::GameObject* weaponroot = nullptr;         // arms rig: the guns' holder (Animator)
  platform::GameObject* weaponcamera = nullptr;       // draws the gun (child of lookcamera)
  platform::GameObject* finalset = nullptr;           // the final-kill rig (battle::Finalbullet)
  platform::GameObject* movestick = nullptr;          // ground stick (player::Virtualjoystick)
  platform::GameObject* flystick = nullptr;           // skydive stick (player::Flycontroljoystick)
  // ---- filled by BuildWeaponRig (weapon_rig.cpp)
  platform::Component* pool = nullptr;          // the level's weapons::Poolmanager
  platform::Component* scanner = nullptr;       // the player's weapons::raycastfire
  std::vector<platform::GameObject*> guns;      // gun entries by gun index (15 the launcher)
  platform::Component* shop = nullptr;          // weapons::Purchasegrenades
  platform::GameObject* grenadeshop = nullptr;  // the two shop panels
  platform::GameObject* rocketshop = nullptr;
  // ---- filled by BuildBotRig (bot_rig.cpp)
  platform::Component* botspawner = nullptr;         // the helicopter's bots::CreateAIfromchopper
  platform::GameObject* botnavigation = nullptr;     // bakes the level's nav mesh when created
  platform::GameObject* botpool = nullptr;           // the pool the bots use (made here if none)
};

// The rigs added to the level scene after its world and interface, in this order.
void BuildPlayerRig(Ingame1Refs& refs);
void BuildWeaponRig(Ingame1Refs& refs);
void BuildBotRig(Ingame1Refs& refs);

// Builds the scene's objects (lifecycle calls held back by the scene loader).
Ingame1Refs BuildIngame1();

}  // namespace scenes
