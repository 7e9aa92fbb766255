// The build list of scenes: 0 the start-up scene, 1 "Menu", 2 "Ingame1", 3 "Sandbox".
#pragma once

namespace scenes {

// Adds the game's scenes to the running engine's build list, in build-index order.
void RegisterScenes();

}  // namespace scenes
