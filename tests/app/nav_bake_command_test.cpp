#include "nav_bake_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "autoplay.h"
#include "battle/level_data.h"
#include "menus/pages.h"
#include "platform/nav/nav.h"
#include "platform/services/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The meshes the build baked beside the program serve the levels as the game loads them
// through its menu: playing needs no bake of its own. A level scene that the bake command
// builds differently from the game (other geometry, other settings) would be baked again here.
TEST(NavBakeCommand, TheBuildsBakedMeshesServeTheLevelsAsTheGameLoadsThem) {
  const fs::path shipped = fs::path(SKYDIVE_BINARY).parent_path() / "navmeshes.bin";
  ASSERT_TRUE(fs::exists(shipped)) << "the build writes " << shipped;
  platform::NavMesh::ForgetStoredBakes();
  ASSERT_TRUE(platform::NavMesh::LoadBakes(shipped));
  EXPECT_EQ(platform::NavMesh::storedBakeCount(),
            static_cast<size_t>(battle::ShippedLevelTables().LevelCount()));
  const int built = platform::NavMesh::builtBakeCount();
  testing_support::TempFolder folder;
  skydive::AutoplayOptions options;
  options.firstLevel = 1;
  options.lastLevel = 2;
  options.storeFile = folder.path() / "prefs.sqlite";
  std::ostringstream out, err;
  std::vector<skydive::LevelResult> results;
  // A run leaves the process as a game back from its levels; later tests start the menu fresh.
  struct FreshMenuAfter {
    ~FreshMenuAfter() { menus::Menupage::Isstarted = false; }
  } freshMenu;
  ASSERT_EQ(skydive::RunAutoplay(options, out, err, &results), 0) << err.str();
  ASSERT_EQ(results.size(), 2u) << out.str();
  EXPECT_EQ(platform::NavMesh::builtBakeCount(), built) << "a level baked its own mesh";
}

}  // namespace
