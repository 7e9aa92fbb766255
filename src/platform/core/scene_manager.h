// Scenes in a build list of builders (0 start-up, 1 "Menu", 2 "Ingame1", ...), loaded by name
// or index. A load replaces the active scene: its objects are destroyed, objects kept with
// DontDestroyOnLoad stay. A builder creates the scene's objects with lifecycle calls held back;
// then Awake/OnEnable run in creation order, then the scene-loaded event, then Start.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/event.h"

namespace platform {

struct Scene {
  std::string name;
  int buildIndex = -1;
  int handle = 0;  // unique per load
  bool IsValid() const { return handle != 0; }
};

// State of an asynchronous load. progress reads 0 in the first frame after the request, then
// climbs to 0.9 over a few frames; with
// allowSceneActivation the scene then activates, progress becomes 1 and isDone true.
struct AsyncOperation {
  float progress = 0.0f;
  bool isDone = false;
  bool allowSceneActivation = true;
};

using SceneBuilder = std::function<void(const Scene&)>;

class SceneManager {
 public:
  // Appends a scene to the build list; its build index is its position.
  static int AddToBuild(std::string name, SceneBuilder builder);
  static int sceneCountInBuildSettings();
  // The build index of the scene named `name`, or -1 when the build list has none.
  static int GetBuildIndexByName(std::string_view name);
  // Loads at the start of the next frame. Unknown names or indices log an error and do nothing.
  static void LoadScene(std::string_view name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static Scene GetActiveScene();
  // Raised after the new scene's Awake/OnEnable calls and before its Start calls.
  static Event<const Scene&>& sceneLoaded();
  // Frames an asynchronous load takes to reach 0.9 (default 3: 0.3, 0.6, 0.9).
  static void SetAsyncLoadFrames(int frames);
};

}  // namespace platform
