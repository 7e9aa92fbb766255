// The player's half of the weapons' view of him: the ground controller and the look camera as
// weapons::PlayerSide sees them. playercontroller.cpp installs it when the program starts, so
// every program that holds the ground controller's code has it.
#pragma once

#include "weapons/player_bridge.h"

namespace player {

// The one instance; it lives as long as the program.
weapons::PlayerSide& WeaponsSide();

}  // namespace player
