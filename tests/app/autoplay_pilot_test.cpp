#include "autoplay_pilot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "autoplay.h"
#include "menus/pages.h"
#include "platform/core/core.h"
#include "platform/services/temp_folder.h"

namespace {

using namespace platform;

// Notes, frame by frame, the highest ground tutorial hint on screen.
class HintWatcher : public EngineSystem {
 public:
  explicit HintWatcher(int* highest) : highest_(highest) {}
  void EndFrame() override {
    for (int i = 0; i < 9; ++i) {
      if (GameObject::Find("Tutorialtext" + std::to_string(i)) && i > *highest_) *highest_ = i;
    }
  }

 private:
  int* highest_;
};

// Level 1 teaches the ground controls one hint at a time; each hint waits for its action. The
// pilot reads the hints off the screen, so a pilot that missed them (a hint moved to another
// group of the interface) would stall the tutorial before its last hint.
TEST(AutoplayPilot, FollowsTheFirstLevelsGroundTutorialToItsLastHint) {
  testing_support::TempFolder folder;
  int highest = -1;
  skydive::AutoplayOptions options;
  options.firstLevel = 1;
  options.lastLevel = 1;
  options.storeFile = folder.path() / "prefs.sqlite";
  options.attach = [&highest](Engine& engine) { engine.AddSystem<HintWatcher>(&highest); };
  std::ostringstream out, err;
  std::vector<skydive::LevelResult> results;
  // A run leaves the process as a game back from its levels; later tests start the menu fresh.
  struct FreshMenuAfter {
    ~FreshMenuAfter() { menus::Menupage::Isstarted = false; }
  } freshMenu;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  ASSERT_EQ(results.size(), 1u) << out.str();
  EXPECT_EQ(results[0].outcome, "complete") << out.str();
  EXPECT_EQ(highest, 8) << "the tutorial stopped at hint " << highest;
}

}  // namespace
