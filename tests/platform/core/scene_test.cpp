/*
 * Checks scene loading, prefab instantiation and the lifetime of event handlers through one shared
 * record of events. The fixture registers three small scenes whose builders create a labelled
 * object each, and a handler adds a line when a scene has loaded. A requested load is carried out
 * while frames are stepped, so the tests call Step before they look at the result.
 */
#include <string>
#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

// Outlives each test, so SetUp clears it before registering the scenes.
std::vector<std::string> gEvents;

// OnDisable is not recorded, so an unloaded object shows up in the expected lists by its OnDestroy
// alone.
class Marker : public Component {
 public:
  explicit Marker(std::string label) : label_(std::move(label)) {}

 protected:
  void Awake() override { gEvents.push_back(label_ + ".Awake"); }
  void OnEnable() override { gEvents.push_back(label_ + ".OnEnable"); }
  void Start() override { gEvents.push_back(label_ + ".Start"); }
  void OnDestroy() override { gEvents.push_back(label_ + ".OnDestroy"); }

 private:
  std::string label_;
};

class Scenes : public TestWorld {
 protected:
  void SetUp() override {
    gEvents.clear();
    // The order of these calls sets the build indices: Boot is 0, Menu 1 and Ingame1 2, which the
    // tests use as plain numbers.
    SceneManager::AddToBuild("Boot", [](const Scene&) {
      GameObject* keeper = CreateGameObject("Keeper");
      keeper->AddComponent<Marker>("keeper");
      DontDestroyOnLoad(keeper);
    });
    SceneManager::AddToBuild("Menu", [](const Scene&) {
      CreateGameObject("MenuRoot")->AddComponent<Marker>("menu");
    });
    SceneManager::AddToBuild("Ingame1", [](const Scene&) {
      CreateGameObject("LevelRoot")->AddComponent<Marker>("level");
    });
    // No owner is given, so this handler is not tied to any object and keeps recording across
    // scene changes.
    SceneManager::sceneLoaded().Add(
        [](const Scene& s) { gEvents.push_back("loaded:" + s.name + "#" + std::to_string(s.buildIndex)); });
  }
};

}  // namespace

TEST_F(Scenes, LoadReplacesTheSceneKeepsPersistentObjectsAndRefsOfTheOldSceneTurnFalse) {
  SceneManager::LoadScene(0);
  Step();
  SceneManager::LoadScene("Menu");
  Step();
  Ref<GameObject> menuRoot(GameObject::Find("MenuRoot"));
  ASSERT_TRUE(menuRoot);
  SceneManager::LoadScene("Ingame1");
  Step();
  EXPECT_FALSE(menuRoot) << "objects of the unloaded scene are gone";
  EXPECT_NE(GameObject::Find("Keeper"), nullptr) << "persistent objects survive";
  EXPECT_NE(GameObject::Find("LevelRoot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Ingame1");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 2);
  // For each load the old scene's objects are destroyed before the new ones wake, and the loaded
  // event falls between OnEnable and Start. The keeper has no OnDestroy line and wakes only once,
  // as it is carried over rather than rebuilt.
  std::vector<std::string> expected = {
      "keeper.Awake", "keeper.OnEnable", "loaded:Boot#0",   "keeper.Start",
      "menu.Awake",   "menu.OnEnable",   "loaded:Menu#1",   "menu.Start",
      "menu.OnDestroy", "level.Awake",   "level.OnEnable",  "loaded:Ingame1#2", "level.Start"};
  EXPECT_EQ(gEvents, expected);
}

TEST_F(Scenes, AsyncLoadClimbsToNinetyPercentThenActivatesAndReportsDone) {
  auto op = SceneManager::LoadSceneAsync("Menu");
  ASSERT_TRUE(op);
  std::vector<float> progress;
  for (int i = 0; i < 4; ++i) {
    Step();
    progress.push_back(op->progress);
    EXPECT_FALSE(op->isDone);
  }
  // The four frames report 0, 0.3, 0.6 and 0.9. The scene's objects do not exist until the fifth
  // frame, which activates it and jumps to 1.
  EXPECT_FLOAT_EQ(progress[0], 0.0f);
  EXPECT_NEAR(progress[1], 0.3f, 1e-5f);
  EXPECT_NEAR(progress[3], 0.9f, 1e-5f);
  EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
  Step();
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

TEST_F(Scenes, AsyncLoadWaitsForActivationWhenHeldBack) {
  auto op = SceneManager::LoadSceneAsync(1);
  op->allowSceneActivation = false;
  // Ten frames are well past the four needed to reach 0.9, so it is the flag that holds the load
  // there. One frame after it is released the scene is active.
  Step(10);
  EXPECT_NEAR(op->progress, 0.9f, 1e-5f);
  EXPECT_FALSE(op->isDone);
  op->allowSceneActivation = true;
  Step();
  EXPECT_TRUE(op->isDone);
}

TEST_F(Scenes, UnknownScenesAreRejectedWithALogLine) {
  log::Capture capture;
  SceneManager::LoadScene("Nowhere");
  SceneManager::LoadScene(7);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  Step();
  EXPECT_TRUE(capture.Contains(log::Level::kError, "no scene named 'Nowhere'"));
  EXPECT_TRUE(capture.Contains("build index 7"));
  // -1 means no scene is active: none was loaded before, and the rejected requests must not change
  // that.
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, -1);
}

TEST_F(Scenes, ASceneNameGivesItsBuildIndexOrMinusOne) {
  EXPECT_EQ(SceneManager::GetBuildIndexByName("Boot"), 0);
  EXPECT_EQ(SceneManager::GetBuildIndexByName("Ingame1"), 2);
  EXPECT_EQ(SceneManager::GetBuildIndexByName("Nowhere"), -1);
}

TEST_F(Scenes, InstantiateBuildsTheWholeTreeBeforeAwake) {
  // The parent's Awake must already see the child that the builder made after it.
  struct Parent : Component {
    bool sawChild = false;
    void Awake() override { sawChild = transform()->Find("Child") != nullptr; }
  };
  // What is registered is a builder that runs to make the object. It adds Parent before creating
  // the child, so an Awake called right at AddComponent would not find it.
  Resources::Register("Thing", [] {
    GameObject* root = CreateGameObject("Thing");
    root->AddComponent<Parent>();
    CreateGameObject("Child", &root->transform())->AddComponent<Marker>("child");
    return root;
  });
  GameObject* a = Instantiate(Resources::Load("Thing"), Vector3(1, 2, 3), quat::Euler(0, 90, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->GetComponent<Parent>()->sawChild);
  EXPECT_EQ(a->transform().position(), Vector3(1, 2, 3));
  // Parent records nothing, which leaves only the child's two calls. Start is missing because no
  // frame has been stepped.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
  log::Capture capture;
  EXPECT_FALSE(Resources::Load("Missing"));
  // A failed Load can be passed straight on: Instantiate answers it with null.
  EXPECT_EQ(Instantiate(Resources::Load("Missing")), nullptr);
  EXPECT_TRUE(capture.Contains("no prefab named 'Missing'"));
}

TEST_F(Scenes, EventHandlersTiedToAComponentDieWithIt) {
  GameObject* go = Make("listener");
  auto* owner = go->AddComponent<Marker>("owner");
  int calls = 0;
  // Passing the owner ties the handler to that component. The old scene is torn down before the
  // loaded event goes out, so the handler is gone by then and calls stays 0.
  SceneManager::sceneLoaded().Add([&calls](const Scene&) { ++calls; }, owner);
  SceneManager::LoadScene("Menu");
  Step();
  EXPECT_EQ(calls, 0) << "the listener lived in the unloaded scene";
}
