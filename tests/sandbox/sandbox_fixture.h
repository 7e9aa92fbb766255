// A fresh data folder per test, with the mission and savegame instances forgotten, so each
// test reads the files it wrote itself.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/services/application.h"
#include "sandbox/mission_files.h"
#include "support/test_world.h"

namespace sandbox_test {

// Reads the file byte for byte. A file that cannot be opened gives an empty string, so a caller
// cannot tell it from an empty file.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the missing parent folders first, since opening a stream does not create them, then
// replaces any earlier content. The temporary stream closes at the end of its statement, so the
// text can be read back at once.
inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The mission file with every mission to do except the listed indices.
inline std::string MissionFileText(std::initializer_list<int> doneIndices = {}) {
  std::string text;
  for (int n = 1; n <= 200; ++n) {
    bool done = false;
    // The indices count from 0 but the names from 1: index 0 turns the first line into "Mission_1
    // = 0", while missions still to do keep 1.
    for (int i : doneIndices) done = done || i == n - 1;
    text += "Mission_" + std::to_string(n) + " = " + (done ? "0" : "1") + "\n";
  }
  return text;
}

// Owns one test's folder from construction to destruction. It must be created while a test runs,
// because the name comes from the current test's info.
class DataFolder {
 public:
  DataFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running side by side apart; suite and test name separate
    // the tests within one process.
    std::string name = std::string("skydive-sandbox-") + std::to_string(::getpid()) + "-" +
                       info->test_suite_name() + "-" + info->name();
    // Parameterised tests have slashes in their names, which would nest folders: "Files/Load/0"
    // becomes "Files_Load_0".
    for (char& c : name) c = c == '/' ? '_' : c;
    path_ = std::filesystem::temp_directory_path() / name;
    // Clears what an earlier run with the same process id and test name may have left behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    platform::Application::SetDataPath(path_);
    sandbox::MissionDiskSaver::Unload();
    sandbox::SavegamesHandler::Unload();
  }
  ~DataFolder() {
    sandbox::MissionDiskSaver::Unload();
    sandbox::SavegamesHandler::Unload();
    platform::Application::SetDataPath({});
    // A destructor must not throw, so the calls below report into an error code that is ignored.
    // Owner rights are given back first, since a folder a test made read-only could not be
    // emptied.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class FilesTest : public ::testing::Test {
 protected:
  DataFolder data;
};

// As a member, the folder is made after the TestWorld base and removed before that base is
// destroyed.
class SandboxWorld : public testing_support::TestWorld {
 protected:
  DataFolder data;
};

}  // namespace sandbox_test

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "sandbox/fp_character.h"
#include "sandbox/hud.h"
#include "sandbox/mission.h"
#include "sandbox/mission_kinds.h"
#include "sandbox/pedestrian.h"

namespace sandbox_test {

using namespace platform;

// Flat ground, input, and builders for the pieces the missions need: the HUD with its five
// mission objects, the main character, markers and the handler.
class MissionWorld : public SandboxWorld {
 protected:
  std::unique_ptr<ScriptedInput> input;

  void SetUp() override {
    engine.AddSystem<PhysicsWorld>();
    engine.AddSystem<InputSystem>();
    input = std::make_unique<ScriptedInput>();
    GameObject* ground = Make("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    // A box 1 m high centred at -0.5 has its top face at y = 0, so heights in the tests count from
    // the ground.
    ground->AddComponent<BoxCollider>()->SetSize({400.0f, 1.0f, 400.0f});
  }

  // The HUD; `without` names one mission object to leave out.
  sandbox::MainHUD* MakeHud(const std::string& without = "") {
    GameObject* canvas = Make("MainHUD");
    canvas->AddComponent<Canvas>();
    GameObject* container = Make("MissionsContainer", &canvas->transform());
    container->transform().SetLocalPosition({50.0f, 50.0f, 0.0f});
    for (const char* name : {"MissionDescriptionText", "MissionMinimalInformationText",
                             "MisisionSpecificInformationText"}) {
      if (name != without) Make(name, &container->transform())->AddComponent<Text>();
    }
    // The background and the button are handled apart from the loop because they need other
    // components than Text. The containers and ScoreText are made whatever `without` says.
    if (without != "MissionDescriptionBG") {
      Make("MissionDescriptionBG", &container->transform())->AddComponent<Image>();
    }
    if (without != "MissionStartingButton") {
      GameObject* button = Make("MissionStartingButton", &container->transform());
      button->AddComponent<Image>();
      button->AddComponent<Button>();
    }
    GameObject* scores = Make("ScoresContainer", &canvas->transform());
    Make("ScoreText", &scores->transform())->AddComponent<Text>();
    // Added last, when the whole tree of children is already in place.
    return canvas->AddComponent<sandbox::MainHUD>();
  }

  sandbox::FPCharacter* MakeCharacter(const Vector3& at) {
    GameObject* body = Make("MainCharacter");
    body->transform().SetPosition(at);
    auto* capsule = body->AddComponent<CharacterController>();
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.4f);
    // Half of the 1.8 m height, which puts the bottom of the capsule at the object's origin: `at`
    // is where the feet stand.
    capsule->SetCenter({0.0f, 0.9f, 0.0f});
    return body->AddComponent<sandbox::FPCharacter>();
  }

  sandbox::DrivableVehicle* MakeVehicle(const Vector3& at, sandbox::ControllableType type) {
    GameObject* go = Make("Vehicle");
    go->transform().SetPosition(at);
    auto* v = go->AddComponent<sandbox::DrivableVehicle>();
    v->type = type;
    v->seatHeight = 0.0f;
    return v;
  }

  // Kind must be a component with index and missionText. Both are assigned after AddComponent
  // returns, so code that runs inside that call does not see them yet. The trigger is centred on
  // `at` and reaches 1 m to each side and 2 m up and down.
  template <class Kind>
  Kind* MakeMission(const std::string& name, int index, const Vector3& at) {
    GameObject* go = Make(name);
    go->transform().SetPosition(at);
    auto* trigger = go->AddComponent<BoxCollider>();
    trigger->SetSize({2.0f, 4.0f, 2.0f});
    trigger->SetIsTrigger(true);
    Kind* mission = go->AddComponent<Kind>();
    mission->index = index;
    mission->missionText = name + " text";
    return mission;
  }

  sandbox::MissionHandler* MakeHandler() {
    return Make("MissionHandler")->AddComponent<sandbox::MissionHandler>();
  }

  // Runs frames until `done` holds or `seconds` of game time passed; returns the frames run.
  template <class Pred>
  int StepUntil(Pred done, float seconds) {
    // The cast truncates, so one frame is added to cover the full time; 0 seconds still gives one
    // frame.
    const int limit = static_cast<int>(seconds / testing_support::kFrame) + 1;
    for (int i = 0; i < limit; ++i) {
      // Tested before each step, so a condition that already holds returns 0. It is not tested
      // after the last step: a result equal to the limit does not tell whether that step fulfilled
      // it.
      if (done()) return i;
      Step();
    }
    return limit;
  }
};

}  // namespace sandbox_test
