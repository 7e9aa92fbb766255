/*
 * Produces the nav meshes of all shipped levels in one file and reads that file back at start.
 * Baking plays one frame of each level in its own engine, lets NavMesh gather the results, and
 * saves them together once every level has succeeded. The command class only ties this to the
 * command line.
 */
#include "nav_bake_command.h"

#include <system_error>

#include "battle/level_data.h"
#include "battle/uicontrol.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "scenes/build_list.h"
#include "scenes/ingame1.h"

namespace skydive {

using namespace platform;

// An unreadable link gives an empty path, which LoadShippedNavMeshes treats like a missing file.
std::filesystem::path ShippedNavMeshesFile() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path() / "navmeshes.bin";
}

void LoadShippedNavMeshes() {
  const std::filesystem::path file = ShippedNavMeshesFile();
  std::error_code error;
  if (file.empty() || !std::filesystem::exists(file, error)) {
    log::Debug("nav: no baked meshes beside the program ({}); levels bake their own",
               file.string());
    return;
  }
  NavMesh::LoadBakes(file);
}

int BakeLevelNavMeshes(const std::filesystem::path& file, std::ostream& err) {
  const int levels = battle::ShippedLevelTables().LevelCount();
  // The selected level is global state, so it is put back on the failure returns as well as on
  // success.
  const int before = battle::UIcontrol::Levelselected;
  for (int level = 1; level <= levels; ++level) {
    bool baked = false;
    {
      // The inner block destroys this engine before the next level builds its own; the mesh must
      // therefore be checked inside it.
      Engine engine;
      engine.AddSystem<InputSystem>();
      engine.AddSystem<PhysicsWorld>();
      // A store in memory keeps the bake away from the player's saved progress.
      PlayerPrefs::Use(std::make_shared<MemoryStore>());
      scenes::RegisterScenes();
      // Chosen before the scene loads, because the same scene serves every level.
      battle::UIcontrol::Levelselected = level;
      SceneManager::LoadScene(scenes::kIngame1);
      engine.Frame(0.02f);
      baked = NavMesh::hasNavMesh();
    }
    // One level without a mesh stops everything before SaveBakes, so no partial file is written.
    if (!baked) {
      err << "bake-nav: level " << level << " baked no nav mesh\n";
      battle::UIcontrol::Levelselected = before;
      return 1;
    }
  }
  battle::UIcontrol::Levelselected = before;
  if (!NavMesh::SaveBakes(file)) {
    err << "bake-nav: could not write " << file.string() << "\n";
    return 1;
  }
  return 0;
}

NavBakeCommand::NavBakeCommand(CLI::App& app) {
  command_ = app.add_subcommand("bake-nav", "Bake every level's nav mesh into FILE (the build "
                                            "writes navmeshes.bin beside the program)");
  command_->fallthrough();
  command_->add_option("--out", out_, "File to write")->type_name("FILE")->required();
}

bool NavBakeCommand::Chosen() const { return command_->parsed(); }

int NavBakeCommand::Run(std::ostream& err) { return BakeLevelNavMeshes(out_, err); }

}  // namespace skydive
