// `skydive bake-nav --out FILE`: bakes every level's nav mesh and writes them to FILE, which
// the program reads at start (navmeshes.bin beside the executable) so a level load finds its
// mesh ready. The build runs it after linking the program.
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>
#include <string>

namespace skydive {

// The meshes file beside the running executable.
std::filesystem::path ShippedNavMeshesFile();
// Keeps the meshes of ShippedNavMeshesFile() when there is one. A missing file is normal (a
// level then bakes its own mesh); a damaged one is logged and ignored.
void LoadShippedNavMeshes();

// Loads each level's scene in a fresh engine (which bakes its mesh) and writes the meshes to
// `file`. 0 on success; 1 with a message on `err`.
int BakeLevelNavMeshes(const std::filesystem::path& file, std::ostream& err);

class NavBakeCommand {
 public:
  explicit NavBakeCommand(CLI::App& app);
  bool Chosen() const;
  int Run(std::ostream& err);

 private:
  CLI::App* command_;
  std::string out_;
};

}  // namespace skydive
