#include "scenes/build_list.h"

#include "platform/core/core.h"
#include "scenes/ingame1.h"
#include "scenes/menu.h"

namespace scenes {

namespace {
// Until start-up has its own steps, it opens the menu on its first frame, as it will once
// those steps are done.
class Openmenu : public platform::Component {
 protected:
  void Start() override { platform::SceneManager::LoadScene(1); }
};
}  // namespace

void RegisterScenes() {
  using platform::SceneManager;
  // The start-up scene and the menu get their contents with the menu and page-action
  // subsystems; until then start-up only opens the menu.
  SceneManager::AddToBuild("Startup", [](const platform::Scene&) {
    platform::CreateGameObject("Startup")->AddComponent<Openmenu>();
  });
  SceneManager::AddToBuild("Menu", [](const platform::Scene&) { BuildMenu(); });
  SceneManager::AddToBuild(kIngame1, [](const platform::Scene&) { BuildIngame1(); });
}

}  // namespace scenes
