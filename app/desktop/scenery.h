// The level's dressing, drawn over the scene's plain objects: windows, doors, wall colours and
// roof edges on the town's buildings, the lake's shore and sheen, roads between the buildings
// and the drop zones, trees on the open ground and the current level's landing marker. It is
// pictures only: derived once per scene and level from the scene's own objects, it adds no game
// object and nothing the physics or the game reads.
#pragma once

#include <vector>

#include "desktop/figures.h"
#include "platform/core/core.h"
#include "scenes/ingame1.h"

namespace desktop {

// What the dressing is derived from, read from the scene (ReadSceneryLayout) or set by a test.
struct SceneryLayout {
  struct Building {
    platform::Ref<platform::GameObject> object;  // its dressing shows while this lives and is active
    platform::Vector3 centre{0.0f};              // of its wall box, metres
    platform::Vector3 size{0.0f};                // of its wall box (axis-aligned), metres
    int level = 0;                               // the level whose drop zone it stands by, from 1; 0 none
  };
  std::vector<Building> buildings;  // by name
  bool hasLake = false;
  scenes::GroundRect lake;
  float lakeSurface = 0.0f;  // height of the water's top, metres
  std::vector<platform::Vector3> markers;  // every level's marker, level L at L - 1
  int level = 0;                           // the level being played, from 1; 0: no marker shown
  bool terrain = false;                    // the ground follows scenes::TerrainHeight; else flat at 0
};

// The town of the active scene: boxes named "Building<level>_<n>", the box "Lake", the markers
// "Level<k>" under "Levels", the level UIcontrol::Levelselected names.
SceneryLayout ReadSceneryLayout();

struct Scenery {
  // A window or door on a building's wall: centre, width along the wall, height, the wall's
  // outward normal (a unit axis) and the building's index in the layout.
  struct Opening {
    int building = 0;
    bool door = false;
    platform::Vector3 centre{0.0f};
    float width = 0.0f, height = 0.0f;
    platform::Vector3 normal{0.0f};
  };
  // A straight road on the ground plan (x, z), `width` metres wide with its edges.
  struct Road {
    platform::Vector2 from{0.0f}, to{0.0f};
    float width = 0.0f;
  };
  // A tree: where its trunk meets the ground, and the radius of its crown on the ground plan.
  struct Tree {
    platform::Vector3 base{0.0f};
    float crownRadius = 0.0f;
  };
  std::vector<std::vector<FigureShape>> buildingShapes;  // one list per layout building
  std::vector<platform::Ref<platform::GameObject>> owners;  // the building each list belongs to
  std::vector<FigureShape> shapes;  // roads, trees, the lake, the marker
  std::vector<Opening> openings;
  std::vector<Road> roads;
  std::vector<Tree> trees;
};

// The dressing of a layout; the same layout always gives the same dressing.
Scenery BuildScenery(const SceneryLayout& layout);

// Appends the active scene's dressing: built once per scene load and level, then only copied,
// leaving out the buildings that are gone or inactive.
void AppendScenery(std::vector<FigureShape>& out);

}  // namespace desktop
