// Scenes: the build list, loading now and loading over a few frames.
#include "platform/core/scene_manager.h"

#include "platform/core/engine.h"
#include "platform/core/engine_impl.h"
#include "platform/core/log.h"

namespace platform {

// The first match wins, so a later entry with the same name can only be loaded by its index.
int Engine::Impl::FindScene(std::string_view name) const {
  for (size_t i = 0; i < buildList.size(); ++i) {
    if (buildList[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The index must already be in range: it is used unchecked here, and the LoadScene and
// LoadSceneAsync calls test it before queueing.
void Engine::Impl::LoadNow(int index) {
  // Systems are told while the old objects still exist; NavWorld frees its mesh at this point.
  for (size_t i = 0; i < systems.size(); ++i) systems[i].second->SceneUnloading();
  std::vector<GameObject*> roots;
  // Only parentless objects are gathered, so a child goes the way of its root: under a persistent
  // root it stays.
  for (auto& o : objects) {
    if (o->IsAlive() && !o->transform().parent() &&
        EngineAccess::sceneHandle(o.get()) != kPersistentScene) {
      roots.push_back(o.get());
    }
  }
  for (GameObject* r : roots) DestroyObjectNow(r);
  Compact();
  // Set before the builder runs, which receives it. Reloading index 2 gives the same name and
  // index but a new handle.
  active = Scene{buildList[static_cast<size_t>(index)].name, index, ++lastSceneHandle};
  {
    // The scope ends before sceneLoaded is raised, so the held-back Awake and OnEnable calls come
    // first.
    BuildScope scope;
    buildList[static_cast<size_t>(index)].builder(active);
  }
  Scene loaded = active;
  sceneLoaded.Invoke(loaded);
}

int SceneManager::AddToBuild(std::string name, SceneBuilder builder) {
  auto& m = Engine::Current().impl();
  m.buildList.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(m.buildList.size()) - 1;
}
int SceneManager::sceneCountInBuildSettings() {
  return static_cast<int>(Engine::Current().impl().buildList.size());
}
int SceneManager::GetBuildIndexByName(std::string_view name) {
  return Engine::Current().impl().FindScene(name);
}
void SceneManager::LoadScene(std::string_view name) {
  auto& m = Engine::Current().impl();
  int index = m.FindScene(name);
  if (index < 0) {
    log::Error("LoadScene: no scene named '{}' in the build list", name);
    return;
  }
  // Only queued: the caller's code runs on in the old scene, and there is no operation to report
  // to.
  m.loads.push_back({index, nullptr, 0});
}
void SceneManager::LoadScene(int buildIndex) {
  auto& m = Engine::Current().impl();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m.buildList.size())) {
    log::Error("LoadScene: build index {} is outside the build list (0..{})", buildIndex,
               static_cast<int>(m.buildList.size()) - 1);
    return;
  }
  m.loads.push_back({buildIndex, nullptr, 0});
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto& m = Engine::Current().impl();
  int index = m.FindScene(name);
  if (index < 0) {
    log::Error("LoadSceneAsync: no scene named '{}' in the build list", name);
    return nullptr;
  }
  return LoadSceneAsync(index);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto& m = Engine::Current().impl();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(m.buildList.size())) {
    log::Error("LoadSceneAsync: build index {} is outside the build list", buildIndex);
    return nullptr;
  }
  // Shared between the queue and the caller, so the caller may drop its pointer without ending the
  // operation's life.
  auto op = std::make_shared<AsyncOperation>();
  m.loads.push_back({buildIndex, op, -1});
  return op;
}
Scene SceneManager::GetActiveScene() { return Engine::Current().impl().active; }
Event<const Scene&>& SceneManager::sceneLoaded() { return Engine::Current().impl().sceneLoaded; }
void SceneManager::SetAsyncLoadFrames(int frames) {
  // 0 or a negative count becomes 1.
  Engine::Current().impl().asyncLoadFrames = std::max(1, frames);
}

}  // namespace platform
