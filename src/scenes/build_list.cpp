/*
 * Registers a builder for each of the four scenes; a scene's index is its place in this run of
 * calls, so reordering them changes what an index loads.
 */
#include "scenes/build_list.h"

#include "platform/core/core.h"
#include "scenes/ingame1.h"
#include "scenes/menu.h"
#include "scenes/sandbox.h"
#include "scenes/startup.h"

namespace scenes {

void RegisterScenes() {
  using platform::SceneManager;
  SceneManager::AddToBuild("Startup", [](const platform::Scene&) { BuildStartup(); });
  SceneManager::AddToBuild("Menu", [](const platform::Scene&) { BuildMenu(); });
  SceneManager::AddToBuild(kIngame1, [](const platform::Scene&) { BuildIngame1(); });
  SceneManager::AddToBuild(kSandbox, [](const platform::Scene&) { BuildSandbox(); });
}

}  // namespace scenes
