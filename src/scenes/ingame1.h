// The level scene "Ingame1": the combat zone (terrain tagged "Ground", buildings with roofs,
// water, the 30 helicopter markers), the player's helicopter, the level controller with every
// in-level page, level placement, the tutorials and the loading overlay.
#pragma once

#include "platform/core/core.h"

namespace battle {
class UIcontrol;
}

namespace scenes {

inline constexpr const char* kIngame1 = "Ingame1";

// Scene-editor values of the world: the playing field is kFieldSize metres square around the
// origin; the terrain rises and falls by at most kHillHeight.
inline constexpr float kFieldSize = 1600.0f;
inline constexpr float kHillHeight = 6.0f;

// Height of the terrain surface at (x, z), metres.
float TerrainHeight(float x, float z);

// The objects later builders (player rig, bots) wire themselves to.
struct Ingame1Refs {
  platform::GameObject* terrain = nullptr;
  platform::GameObject* chopper = nullptr;
  platform::GameObject* hud = nullptr;
  platform::GameObject* flycontrolset = nullptr;
  platform::GameObject* shootingcontrolset = nullptr;
  battle::UIcontrol* uicontrol = nullptr;
  // ---- filled by BuildPlayerRig (player_rig.cpp)
  // ---- filled by BuildWeaponRig (weapon_rig.cpp)
  // ---- filled by BuildBotRig (bot_rig.cpp)
};

// The rigs added to the level scene after its world and interface, in this order.
void BuildPlayerRig(Ingame1Refs& refs);
void BuildWeaponRig(Ingame1Refs& refs);
void BuildBotRig(Ingame1Refs& refs);

// Builds the scene's objects (lifecycle calls held back by the scene loader).
Ingame1Refs BuildIngame1();

}  // namespace scenes
