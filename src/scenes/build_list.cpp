#include "scenes/build_list.h"

#include "platform/core/core.h"
#include "scenes/ingame1.h"
#include "scenes/menu.h"

namespace scenes {

void RegisterScenes() {
  using platform::SceneManager;
  // The start-up scene and the menu get their contents with the menu and page-action
  // subsystems; until then they are empty places to come back to.
  SceneManager::AddToBuild("Startup", [](const platform::Scene&) {
    platform::CreateGameObject("Startup");
  });
  SceneManager::AddToBuild("Menu", [](const platform::Scene&) { BuildMenu(); });
  SceneManager::AddToBuild(kIngame1, [](const platform::Scene&) { BuildIngame1(); });
}

}  // namespace scenes
