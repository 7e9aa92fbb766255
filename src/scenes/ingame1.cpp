/*
 * Builds the playable level in code: land, town and lake first, then the helicopter and level
 * markers, the HUD with its pages, sounds and tutorials, and finally the player, weapon and bot
 * rigs. The small builders in the unnamed namespaces each make one piece and hand its objects to a
 * component, which works them at run time. BuildIngame1 calls them in order and gathers what later
 * steps need in an Ingame1Refs. Two kinds of order carry meaning: interface objects created later
 * lie over earlier ones, and several lookups by object name work only once the named object
 * exists.
 */
#include "scenes/ingame1.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ads/toast_handler.h"
#include "battle/level_data.h"
#include "battle/level_placement.h"
#include "battle/loadinganim.h"
#include "battle/tutorial.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "menus/pages.h"
#include "menus/settings_page.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/render/render_state.h"
#include "player/hud_signals.h"
#include "player/playercontroller.h"
#include "scenes/settings_canvas.h"
#include "scenes/ui_kit.h"
#include "weapons/gun_catalogue.h"

namespace scenes {

using namespace platform;
using battle::UIcontrol;

// Depends on nothing but x and z, so the terrain mesh and the building placement get the same
// height for the same point. The two terms peak at 0.6 and 0.4 * 0.5 = 0.2, so the ground stays
// within 0.8 * kHillHeight of zero; at the origin both sines are 0 and the height is exactly 0.
float TerrainHeight(float x, float z) {
  // Gentle rolling ground: long swells plus a smaller ripple, within ±kHillHeight.
  return kHillHeight * (0.6f * std::sin(x / 140.0f) * std::cos(z / 170.0f) +
                        0.4f * std::sin((x + z) / 60.0f) * 0.5f);
}

// The rectangle is aligned to the axes and lopsided along z: kDropBehind on the low side of the
// marker, kDropAhead on the high side. The marker's height plays no part.
GroundRect DropZone(const Vector3& marker) {
  return {marker.x - kDropHalfWidth, marker.x + kDropHalfWidth, marker.z - kDropBehind,
          marker.z + kDropAhead};
}

namespace {

// Each call makes a new material, so objects meant to share one must be given the same returned
// pointer, as the walls and roofs of the town are.
std::shared_ptr<Material> MakeMaterial(const std::string& name, Color color) {
  return std::make_shared<Material>(Material{name, color, ""});
}

// Collider and visible cube get the same size, so what is seen is what is hit. Callers give scene
// coordinates even for a child: the roof in BuildTown is placed by ground height, not relative to
// its house.
GameObject* MakeBox(Transform* parent, const std::string& name, const Vector3& position,
                    const Vector3& size, const std::shared_ptr<Material>& material, int layer,
                    const std::string& tag) {
  GameObject* go = CreateGameObject(name, parent);
  go->transform().SetPosition(position);
  go->SetLayer(layer);
  go->SetTag(tag);
  go->AddComponent<BoxCollider>()->SetSize(size);
  auto* renderer = go->AddComponent<MeshRenderer>();
  renderer->SetShape(PrimitiveType::kCube, size);
  renderer->SetSharedMaterial(material);
  return go;
}

// Samples TerrainHeight on a regular grid centred on the origin and uses the one mesh for the
// collider. Between grid points the surface is flat triangles, so away from the vertices it can
// differ a little from TerrainHeight.
GameObject* BuildTerrain() {
  constexpr int kCells = 80;
  const float cell = kFieldSize / kCells;
  auto mesh = std::make_shared<MeshData>();
  // Both loops include kCells, because 80 cells need 81 points per side: 6561 vertices in all.
  // They are stored row by row along x, so the point (i, j) has index j * 81 + i, which the index
  // loop below relies on.
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      float x = -kFieldSize / 2 + static_cast<float>(i) * cell;
      float z = -kFieldSize / 2 + static_cast<float>(j) * cell;
      mesh->vertices.emplace_back(x, TerrainHeight(x, z), z);
    }
  }
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      // The four corners of a cell, with c and d one row further along z. For the first cell a, b,
      // c, d are 0, 1, 81, 82, giving the triangles 0, 81, 1 and 1, 81, 82.
      int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      // Wound so the normals point up.
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  }
  GameObject* terrain = CreateGameObject("Terrain");
  // This tag is what tells the ground from a roof, which is tagged "Untagged" although one can
  // stand on either.
  terrain->SetTag("Ground");
  terrain->SetLayer(0);
  auto* collider = terrain->AddComponent<MeshCollider>();
  collider->SetMesh(mesh);
  collider->SetWalkable(true);
  auto* renderer = terrain->AddComponent<MeshRenderer>();
  // The height of 2 * kHillHeight spans the full range from -kHillHeight to +kHillHeight.
  renderer->SetShape(PrimitiveType::kMesh, Vector3(kFieldSize, kHillHeight * 2, kFieldSize));
  renderer->SetMeshName("terrain");
  renderer->SetSharedMaterial(MakeMaterial("grass", {0.35f, 0.55f, 0.25f, 1}));
  return terrain;
}

// A few buildings near every level's drop zone: walls on layer 0, roofs on layer 31 (falling
// bots steer around them; the player's parachute rule tells a roof from the ground by its tag).
// No building stands in any level's drop zone or in the lake: a roof under the flight line
// would catch falling bots.
void BuildTown(GameObject* world, const battle::LevelTables& levels) {
  // Made once here and shared by every building.
  auto wall = MakeMaterial("concrete", {0.7f, 0.68f, 0.62f, 1});
  auto roof = MakeMaterial("roof", {0.55f, 0.2f, 0.15f, 1});
  GameObject* town = CreateGameObject("Town", &world->transform());
  // Holds the lake and the drop zones of all levels, not just the one being built for, since a
  // building near one marker could otherwise land in a neighbouring level's zone. It has to be
  // complete before the first building is tried.
  std::vector<GroundRect> keepClear{kLake};
  for (const Vector3& marker : levels.Markers) keepClear.push_back(DropZone(marker));
  RandomSource layout(7);  // the town is scene data: the same every run
  for (int level = 0; level < levels.LevelCount(); ++level) {
    const Vector3& marker = levels.Markers[static_cast<size_t>(level)];
    for (int b = 0; b < 3; ++b) {
      float x = 0, z = 0;
      Vector3 size(0.0f);
      bool placed = false;
      // Each attempt takes five numbers from the generator: angle, distance and three sizes. Since
      // one generator serves the whole town, adding or removing a draw, or changing the lake or a
      // drop zone so that another attempt is rejected, shifts the buildings that follow.
      for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
        float angle = layout.Range(0.0f, 2 * mathf::kPi);
        // Measured horizontally from the marker to the building's centre, so a building lies in a
        // ring of 40 to 90 units around it.
        float distance = layout.Range(40.0f, 90.0f);
        x = marker.x + std::cos(angle) * distance;
        z = marker.z + std::sin(angle) * distance;
        size = Vector3(layout.Range(8.0f, 16.0f), layout.Range(6.0f, 14.0f), layout.Range(8.0f, 16.0f));
        // The roof overhangs the walls by 0.3 m; keep another metre clear around it.
        const float hx = size.x / 2 + 1.3f, hz = size.z / 2 + 1.3f;
        // Half the size plus 0.3 for the overhang and 1 for the gap: a house 10 wide reaches 6.3
        // to each side of its centre here.
        const GroundRect footprint{x - hx, x + hx, z - hz, z + hz};
        // One overlap with a rectangle to keep clear rejects the place and leads to the next
        // attempt.
        placed = std::none_of(keepClear.begin(), keepClear.end(),
                              [&](const GroundRect& r) { return r.Overlaps(footprint); });
      }
      if (!placed) continue;  // no free place near this marker: one building fewer
      // The height is taken at the centre alone; sinking the walls half a unit below it helps
      // cover the gap where the ground falls away towards a corner.
      float ground = TerrainHeight(x, z);
      // Numbers start at 1, as in Building1_1. A building that found no place keeps its number
      // unused, so the names may have gaps.
      std::string name = "Building" + std::to_string(level + 1) + "_" + std::to_string(b + 1);
      GameObject* house = MakeBox(&town->transform(), name, {x, ground + size.y / 2 - 0.5f, z},
                                  size, wall, 0, "Untagged");
      // The roof's underside meets the top of the walls. With ground at 2 and a height of 10, the
      // walls run from 1.5 to 11.5 and the half-unit roof, centred at 11.75, from 11.5 to 12.
      MakeBox(&house->transform(), "Roof", {x, ground + size.y - 0.5f + 0.25f, z},
              {size.x + 0.6f, 0.5f, size.z + 0.6f}, roof, 31, "Untagged");
    }
  }
}

void BuildWater(GameObject* world) {
  // A lake west of the centre; its surface sits just above the ground it covers.
  auto water = MakeMaterial("water", {0.2f, 0.35f, 0.6f, 0.8f});
  // The box is laid over the same kLake rectangle that BuildTown keeps clear, so moving the lake
  // there moves both.
  const float width = kLake.maxX - kLake.minX, depth = kLake.maxZ - kLake.minZ;
  // Centred at -1.0 and 2.6 high, the box reaches from -2.3 up to 0.3, which is the water level.
  GameObject* lake = MakeBox(&world->transform(), "Lake",
                             {kLake.minX + width / 2, -1.0f, kLake.minZ + depth / 2},
                             {width, 2.6f, depth}, water, 0, "Water");
  (void)lake;
}

}  // namespace

namespace {

// A band along one edge of its parent (0 bottom, 1 left, 2 top, 3 right), `thickness` pixels
// deep, stretched along the whole edge.
Image* EdgeBand(GameObject* parent, const std::string& name, int edge, float thickness, Color color) {
  // The centred placement given here is only a start: anchors, pivot, size and position are all
  // replaced below.
  Image* band = MakeImage(parent, name, {{0.5f, 0.5f}, {0, 0}, {thickness, thickness}}, color);
  // The image's colour alone: the tint sets its alpha each frame.
  band->SetSprite(std::make_shared<Sprite>(Sprite{name, {thickness, thickness}, {1, 1, 1, 1}}));
  RectTransform* rect = band->rectTransform();
  // Bottom and top bands stretch along x and have their thickness in y; left and right bands are
  // the other way round.
  const bool across = edge == 0 || edge == 2;  // along the width
  // The corner where the edge begins; SetAnchorMax then moves along the edge to its far end. The
  // top edge runs from (0, 1) to (1, 1), the right edge from (1, 0) to (1, 1).
  const Vector2 side = edge == 0 ? Vector2{0, 0} : edge == 1 ? Vector2{0, 0}
                     : edge == 2 ? Vector2{0, 1} : Vector2{1, 0};
  rect->SetAnchorMin(side);
  rect->SetAnchorMax(across ? Vector2{1, side.y} : Vector2{side.x, 1});
  // The pivot lies on the edge itself, so the thickness grows inwards and none of the band falls
  // outside the parent.
  rect->SetPivot(edge == 0 ? Vector2{0.5f, 0} : edge == 1 ? Vector2{0, 0.5f}
                 : edge == 2 ? Vector2{0.5f, 1} : Vector2{1, 0.5f});
  // Along the stretched direction the size is an addition to the parent's length, so 0 means
  // exactly as long as the edge.
  rect->SetSizeDelta(across ? Vector2{0, thickness} : Vector2{thickness, 0});
  rect->SetAnchoredPosition({0, 0});
  return band;
}

// The red edges of low health: bands on every edge, deepest at the edge.
void BuildLowHealthTint(GameObject* parent, player::Lowhealthtint* tint) {
  // The group starts hidden, while the tint component sits on the controller object outside it and
  // is therefore not switched off with it.
  GameObject* group = MakeGroup(parent, "Lowhealthtint", false);
  tint->Tint = group;
  // Eight depths of faint band: over each other they fade from the edge inwards.
  for (int d = 0; d < 8; ++d) {
    // Depths run from 30 to 240 pixels. The outer 30 pixels lie under all eight bands, which at
    // the alpha of 0.085 given here add up to about 0.51 (1 - 0.915^8), while the innermost 30
    // have a single band. The list is filled depth by depth, four edges at a time, 32 bands in
    // total.
    for (int edge = 0; edge < 4; ++edge) {
      tint->Bands.emplace_back(EdgeBand(group, "Lowhealthband" + std::to_string(d * 4 + edge), edge,
                                        30.0f * static_cast<float>(d + 1), {0.85f, 0.02f, 0.02f, 0.085f}));
    }
  }
}

// The damage marks: groups on the crosshair, each with an arc and a pointer above the centre
// that the group turns towards the shooter.
void BuildDamageMarks(GameObject* parent, player::Damagemarks* marks) {
  // The holder and each mark have no size and sit with their pivot on the screen's centre. Turning
  // a mark therefore swings its pieces around the crosshair at a constant distance.
  GameObject* all = CreateGameObject("Damagemarks", &parent->transform());
  RectTransform::Of(all)->SetAnchors({0.5f, 0.5f});
  RectTransform::Of(all)->SetSize({0, 0});
  const Color red{1.0f, 0.22f, 0.1f, 1.0f};
  constexpr float kRadius = 120.0f;
  for (int m = 0; m < 4; ++m) {
    const std::string name = "Damagemark" + std::to_string(m);
    GameObject* mark = CreateGameObject(name, &all->transform());
    RectTransform* rect = RectTransform::Of(mark);
    rect->SetAnchors({0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSize({0, 0});
    int piece = 0;
    // Five short bars, 14 degrees apart, stand in for a curved arc centred straight above the
    // crosshair.
    for (const float degrees : {-28.0f, -14.0f, 0.0f, 14.0f, 28.0f}) {
      const float a = degrees * 3.14159265f / 180.0f;
      // Sine for x and cosine for y make 0 degrees point up and positive angles go right: the
      // piece at 28 degrees lands near (56, 106).
      Image* bit = MakeImage(mark, name + "arc" + std::to_string(piece++),
                             {{0.5f, 0.5f}, {kRadius * std::sin(a), kRadius * std::cos(a)}, {32, 9}},
                             red);
      // Positive rotation about z is counter-clockwise, so the minus sign is needed to lay each
      // bar along the circle instead of across it.
      bit->transform()->SetLocalEulerAngles({0, 0, -degrees});
    }
    // Two bars, the outer one half as wide, taper outwards into a point beyond the arc.
    MakeImage(mark, name + "tip0", {{0.5f, 0.5f}, {0, kRadius + 11}, {20, 7}}, red);
    MakeImage(mark, name + "tip1", {{0.5f, 0.5f}, {0, kRadius + 17}, {10, 6}}, red);
    mark->SetActive(false);
    marks->Marks.emplace_back(mark);
  }
}

// The markers of the nearest enemies: an arrow (turned by the component) over a distance.
void BuildEnemyMarks(GameObject* parent, player::Enemymarkers* marks) {
  GameObject* area = MakeGroup(parent, "Enemymarks");
  marks->Area = area;
  const Color orange{1.0f, 0.45f, 0.1f, 1.0f};
  for (int m = 0; m < 3; ++m) {
    const std::string name = "Enemymark" + std::to_string(m);
    // The mark has two children so that the arrow can be turned on its own while the distance text
    // below stays upright.
    GameObject* mark = MakeEmpty(area, name, {{0.5f, 0.5f}, {0, 0}, {0, 0}});
    GameObject* arrow = MakeEmpty(mark, name + "arrow", {{0.5f, 0.5f}, {0, 0}, {0, 0}});
    MakeIcon(arrow, name + "icon", Icon::kArrow, {{0.5f, 0.5f}, {0, 0}, {34, 34}}, orange);
    Text* distance = MakeLabel(mark, name + "text", {{0.5f, 0.5f}, {0, -30}, {90, 22}}, "", 15, orange);
    mark->SetActive(false);
    // The order must match the fields of the entry: the mark, its arrow holder, its text.
    marks->Marks.push_back({mark, arrow, distance});
  }
}

// The scope's picture around the middle of the screen: the view outside a circle darkened by
// rows of bars (wide enough for the widest window), a dark rim of short bars along the circle,
// and thin cross hairs with thicker posts towards the rim.
void BuildScopePicture(GameObject* parent, player::Scopepicture* scope) {
  // The round opening is made without a mask: each row of bars leaves a gap as wide as the circle
  // at that height. Everything hangs on one centre object of no size, so positions count from the
  // middle of the screen.
  GameObject* picture = MakeGroup(parent, "Scopepicture");
  scope->Picture = picture;
  GameObject* centre = MakeEmpty(picture, "Scopecentre", {{0.5f, 0.5f}, {0, 0}, {0, 0}});
  constexpr float kRadius = 300.0f, kReach = 1400.0f, kPi = 3.14159265f;
  const Color dark{0.0f, 0.0f, 0.0f, 0.94f}, rim{0.12f, 0.12f, 0.12f, 1.0f}, hair{0, 0, 0, 0.9f};
  constexpr int kRows = 60;
  const float row = 2.0f * kRadius / kRows;
  for (int r = 0; r < kRows; ++r) {
    // The middle of the row. Rows are 10 high, so the first lies at -295 and the last at 295.
    const float y = -kRadius + (static_cast<float>(r) + 0.5f) * row;
    // Half the circle's width at this height. Rounding could push the difference just below zero
    // at the rim, hence the limit before the square root.
    const float chord = std::sqrt(std::max(0.0f, kRadius * kRadius - y * y));
    // The bar fills from the circle out to kReach. At y = -295 the chord is about 54.5, so the bar
    // is about 1345.5 long and ends at 1400 on either side.
    const float width = kReach - chord;
    for (const float side : {-1.0f, 1.0f}) {
      // The extra half unit of height makes neighbouring rows overlap, so no bright line shows
      // between them.
      MakeImage(centre, "Scopedark" + std::to_string(r) + (side < 0 ? "l" : "r"),
                {{0.5f, 0.5f}, {side * (chord + width / 2), y}, {width, row + 0.5f}}, dark);
    }
  }
  // Two large panels close the view above and below the circle, from 300 to 1700 units off the
  // centre and as wide as the bars reach.
  for (const float side : {-1.0f, 1.0f}) {
    MakeImage(centre, std::string("Scopedark") + (side < 0 ? "below" : "above"),
              {{0.5f, 0.5f}, {0, side * (kRadius + kReach / 2)}, {2 * kReach, kReach}}, dark);
  }
  constexpr int kRimBits = 90;
  for (int b = 0; b < kRimBits; ++b) {
    // Each of the 90 bits covers 4 degrees. Its length is its share of the circle, about 20.9,
    // plus 2 so that neighbours overlap; the ring softens the stepped ends of the rows behind it.
    const float a = 2.0f * kPi * static_cast<float>(b) / kRimBits;
    Image* bit = MakeImage(centre, "Scoperim" + std::to_string(b),
                           {{0.5f, 0.5f}, {kRadius * std::sin(a), kRadius * std::cos(a)},
                            {2.0f * kPi * kRadius / kRimBits + 2.0f, 14}},
                           rim);
    bit->transform()->SetLocalEulerAngles({0, 0, -a * 180.0f / kPi});
  }
  MakeImage(centre, "Scopehairacross", {{0.5f, 0.5f}, {0, 0}, {2 * kRadius, 2}}, hair);
  MakeImage(centre, "Scopehairup", {{0.5f, 0.5f}, {0, 0}, {2, 2 * kRadius}}, hair);
  // Posts are 135 long and centred 232.5 from the middle, so they run from 165 out to the rim at
  // 300. There are three: the top has only the thin hair.
  const float post = kRadius * 0.45f, postMiddle = kRadius - post / 2;
  MakeImage(centre, "Scopepostleft", {{0.5f, 0.5f}, {-postMiddle, 0}, {post, 8}}, hair);
  MakeImage(centre, "Scopepostright", {{0.5f, 0.5f}, {postMiddle, 0}, {post, 8}}, hair);
  MakeImage(centre, "Scopepostbottom", {{0.5f, 0.5f}, {0, -postMiddle}, {8, post}}, hair);
  picture->SetActive(false);
}

}  // namespace

// Creates the objects of the level and returns the ones other code needs. UIcontrol::Levelselected
// must be set before the call, because the level 1 tutorial is wired according to it here. The
// rigs near the end use objects made above them, and the last steps look up pages by name, so
// sections cannot be moved freely.
Ingame1Refs BuildIngame1() {
  Ingame1Refs refs;
  // Every part of the level reads the selected gun; a locked one is never played for free.
  battle::Upgradepage::Gunindexvalue = battle::Upgradepage::GunForLevel(
      static_cast<int>(weapons::ShippedGunCatalogue().size()), weapons::kLauncherGunIndex);
  const battle::LevelTables& levels = battle::ShippedLevelTables();

  RenderSettings::SetFog(true);
  RenderSettings::SetFogStartDistance(150.0f);
  RenderSettings::SetFogEndDistance(900.0f);

  // ---- world
  GameObject* world = CreateGameObject("World");
  // BuildTerrain makes its object without a parent, so it is put under World here.
  refs.terrain = BuildTerrain();
  refs.terrain->transform().SetParent(&world->transform());
  BuildTown(world, levels);
  BuildWater(world);
  GameObject* sun = CreateGameObject("Sun", &world->transform());
  sun->transform().SetEulerAngles({50, -30, 0});
  sun->AddComponent<Light>();

  // Full ground detail comes on below 300 units; the high view stands in for it above.
  GameObject* groundDetail = CreateGameObject("GroundDetail", &world->transform());
  // The scene starts in the high-altitude state, detail off and high view on, and
  // Enableallgraphics is given both objects to exchange.
  groundDetail->SetActive(false);
  GameObject* highView = CreateGameObject("HighAltitudeView", &world->transform());
  auto* graphics = world->AddComponent<battle::Enableallgraphics>();
  graphics->Enableset = groundDetail;
  graphics->Disableset = highView;

  // ---- level markers and the helicopter
  GameObject* markers = CreateGameObject("Levels");
  // Filled in level order, so entry 0 belongs to the object named Level1.
  std::vector<Ref<GameObject>> markerObjects;
  for (int k = 0; k < levels.LevelCount(); ++k) {
    GameObject* marker = CreateGameObject("Level" + std::to_string(k + 1), &markers->transform());
    marker->transform().SetPosition(levels.Markers[static_cast<size_t>(k)]);
    markerObjects.emplace_back(marker);
  }
  refs.chopper = CreateGameObject("Chopper");
  refs.chopper->SetLayer(27);
  // A starting place only, taken from the first level; the helicopter is handed to Levelshandler
  // below. There must be at least one marker.
  refs.chopper->transform().SetPosition(levels.Markers[0]);
  {
    auto* body = refs.chopper->AddComponent<MeshRenderer>();
    body->SetShape(PrimitiveType::kCapsule, {3, 3, 12});
    body->SetSharedMaterial(MakeMaterial("chopper", {0.25f, 0.3f, 0.22f, 1}));
    refs.chopper->AddComponent<BoxCollider>()->SetSize({3, 3, 12});
  }
  GameObject* levelsObject = CreateGameObject("Levelshandler");
  auto* placement = levelsObject->AddComponent<battle::Levelshandler>();
  placement->Alllevels = markerObjects;
  placement->Chopperobj = refs.chopper;
  GameObject* level1players = CreateGameObject("Level1players");
  level1players->SetActive(false);
  placement->Level1players = level1players;

  // ---- interface
  ads::BuildToastPanel();
  GameObject* hud = MakeCanvas("HUD");
  refs.hud = hud;
  // Separate from the HUD canvas: the tint, scope, marker and ammunition components added to it
  // below are not switched off when a HUD group is hidden.
  GameObject* controllerObject = CreateGameObject("UIcontrol");
  UIcontrol* ui = controllerObject->AddComponent<UIcontrol>();
  refs.uicontrol = ui;
  Ref<UIcontrol> uiRef(ui);
  // Turns a UIcontrol method into a button callback. The reference and the method are captured by
  // value, because the callback is used long after this function has returned, and a press does
  // nothing once the reference is empty.
  auto call = [uiRef](void (UIcontrol::*op)()) {
    return [uiRef, op] {
      if (uiRef) (uiRef.get()->*op)();
    };
  };
  ui->LevelTargetValues = levels.LevelTargetValues;
  ui->LevelEnemycountvalues = levels.LevelEnemycountvalues;
  ui->LevelHealthvalues = levels.LevelHealthvalues;
  ui->LevelRewardvalues = levels.LevelRewardvalues;

  // Anchors for placing controls: bottom left, bottom right, top left, top right, top centre and
  // middle. Offsets count from the anchor, so on the right a negative x moves inwards, and at the
  // top a negative y moves down.
  const Vector2 bl{0, 0}, br{1, 0}, tl{0, 1}, tr{1, 1}, top{0.5f, 1}, mid{0.5f, 0.5f};
  // Parent of the controls in play. Later children are drawn over earlier ones, so the full-screen
  // tint and scope come before the buttons.
  GameObject* all = MakeGroup(hud, "Allcontrols");
  ui->Allcontrols = all;
  BuildLowHealthTint(all, controllerObject->AddComponent<player::Lowhealthtint>());
  // Under every control, so the buttons stay seen and pressed while the player aims.
  BuildScopePicture(all, controllerObject->AddComponent<player::Scopepicture>());
  // Your kills against the kills that win the level, and the enemies still standing.
  MakeLabel(all, "Targetlabel", {tl, {20, -20}, {150, 40}}, "KILLS TO WIN", 18, {1, 0.85f, 0.3f, 1});
  ui->Targettext = MakeText(all, "Targettext", {tl, {170, -20}, {100, 40}});
  ui->Targettext->SetFontSize(20);
  MakeLabel(all, "Alivelabel", {tl, {20, -60}, {150, 40}}, "ENEMIES LEFT", 16, {1, 0.85f, 0.3f, 1});
  ui->Alivetext = MakeText(all, "Alivetext", {tl, {170, -60}, {100, 40}});
  ui->Alivetext->SetFontSize(20);
  Button* pauseButton =
      MakeButton(all, "Pausebutton", {tr, {-20, -20}, {70, 70}}, call(&UIcontrol::Showpauseset));
  MakeIcon(pauseButton->gameObject(), "Pauseicon", Icon::kPause, {mid, {0, 0}, {44, 44}});

  GameObject* fly = MakeGroup(all, "Flycontrolset");
  refs.flycontrolset = fly;
  ui->Flycontrolset = fly;
  Button* chopperJump =
      MakeButton(fly, "Jumpbutton", {br, {-60, 160}, {160, 90}}, call(&UIcontrol::Jumpfromchopper));
  chopperJump->targetGraphic()->SetColor(kGoColor);
  LabelControl(chopperJump, "JUMP", 28);
  ui->Jumpbutton = chopperJump->gameObject();

  GameObject* shoot = MakeGroup(all, "Shootingcontrolset");
  refs.shootingcontrolset = shoot;
  ui->Shootingcontrolset = shoot;
  // The crosshair's own rectangle stays clear; its bars are the picture.
  ui->Crosshair = MakeImage(shoot, "Crosshair", {mid, {0, 0}, {48, 48}}, {1, 1, 1, 0});
  // A child of the crosshair image, so it moves and hides with it.
  GameObject* crosshairIcon =
      MakeIcon(ui->Crosshair->gameObject(), "Crosshairicon", Icon::kCrosshair, {mid, {0, 0}, {48, 48}});
  {
    auto* spread = controllerObject->AddComponent<player::Crosshairspread>();
    for (int arm = 0; arm < 4; ++arm) {
      // The bars are found by the names MakeIcon gives them, built from the icon's own name.
      // Renaming the icon here without changing this string leaves the spread without arms, as a
      // bar that is not found is skipped.
      if (Transform* bar = crosshairIcon->transform().Find("Crosshairiconbar" + std::to_string(arm))) {
        spread->Arms.emplace_back(RectTransform::Of(bar->gameObject()));
      }
    }
  }
  MakeImage(shoot, "Healthback", {top, {0, -20}, {300, 24}}, {0.1f, 0.1f, 0.1f, 0.6f});
  // Exactly over the dark back, so as the filled image shrinks the back shows through as the lost
  // health.
  ui->Healthvalue = MakeImage(shoot, "Healthvalue", {top, {0, -20}, {300, 24}}, {0.8f, 0.1f, 0.1f, 1});
  ui->Healthvalue->SetType(ImageType::kFilled);
  MakeLabel(shoot, "Healthlabel", {top, {-60, -20}, {180, 24}}, "HEALTH", 16);
  ui->Healthtext = MakeLabel(shoot, "Healthtext", {top, {90, -20}, {120, 24}}, "100", 18);
  auto holdLabel = [](EventTrigger* trigger, const std::string& text, int size) {
    return LabelControl(trigger, text, size);
  };
  // A hold button takes two callbacks: the first starts the fire and the second stops it, so their
  // order matters.
  EventTrigger* fire = MakeHoldButton(shoot, "Shootbutton", {br, {-60, 60}, {150, 150}},
                                      call(&UIcontrol::Shootnow), call(&UIcontrol::Stopshootnow));
  fire->gameObject()->GetComponent<Image>()->SetColor(kFireColor);
  holdLabel(fire, "FIRE", 30);
  LabelControl(
      MakeButton(shoot, "Zoombutton", {br, {-230, 60}, {100, 100}}, call(&UIcontrol::CheckZoomstatus)),
      "ZOOM", 20);
  LabelControl(MakeButton(shoot, "Crouchbutton", {br, {-60, 240}, {90, 90}},
                          call(&UIcontrol::CheckCrouchStatus)),
               "CROUCH", 15);
  // Also a hold button, since letting go has its own handler, DisableJumpe.
  holdLabel(MakeHoldButton(shoot, "Groundjumpbutton", {br, {-170, 240}, {90, 90}},
                           call(&UIcontrol::CheckJumpfunc), call(&UIcontrol::DisableJumpe)),
            "JUMP", 18);
  // The grenade and rocket buttons show their icon over a name; their counts stand above them.
  auto iconButton = [mid](Button* button, const std::string& name, Icon icon, const std::string& text) {
    GameObject* go = button->gameObject();
    MakeIcon(go, name + "icon", icon, {mid, {0, 14}, {48, 48}}, {0.95f, 0.9f, 0.75f, 1});
    MakeLabel(go, name + "label", {mid, {0, -30}, {90, 24}}, text, 14);
  };
  iconButton(
      MakeButton(shoot, "Grenadebutton", {br, {-280, 240}, {90, 90}}, call(&UIcontrol::Throwgrenade)),
      "Grenade", Icon::kGrenade, "GRENADE");
  ui->Availablegrenadestext = MakeText(shoot, "Availablegrenadestext", {br, {-280, 330}, {90, 30}});
  ui->Availablegrenadestext->SetFontSize(18);
  Button* launcher = MakeButton(shoot, "Launcherbutton", {br, {-390, 240}, {90, 90}},
                                call(&UIcontrol::EnableLauncher));
  iconButton(launcher, "Rocket", Icon::kRocket, "ROCKET");
  ui->Launcherobj = launcher->gameObject();
  auto* ammo = controllerObject->AddComponent<player::Ammoreadout>();
  ammo->Rockettext = MakeText(shoot, "Rockettext", {br, {-390, 330}, {90, 30}});
  ammo->Rockettext->SetFontSize(18);
  // The rounds of the gun in hand, left of the zoom and fire buttons.
  MakeImage(shoot, "Ammoback", {br, {-335, 60}, {150, 80}}, {0.05f, 0.06f, 0.08f, 0.55f});
  MakeIcon(shoot, "Ammoicon", Icon::kBullet, {br, {-435, 70}, {44, 60}}, {0.95f, 0.8f, 0.35f, 1});
  MakeLabel(shoot, "Ammolabel", {br, {-345, 108}, {90, 26}}, "AMMO", 14, {1, 0.85f, 0.3f, 1});
  // Shows a dash until the ammunition readout writes a count.
  ammo->Cliptext = MakeLabel(shoot, "Ammotext", {br, {-340, 66}, {100, 40}}, "-", 22);
  // Under the crosshair, clear of the tutorial's line and the headshot word above it.
  ammo->Reloading =
      MakeLabel(shoot, "Reloadingtext", {mid, {0, -80}, {260, 36}}, "RELOADING", 24, {1, 0.85f, 0.3f, 1})
          ->gameObject();
  ammo->Reloading->SetActive(false);
  ammo->Norockets =
      MakeLabel(shoot, "Norocketstext", {mid, {0, -120}, {420, 36}}, "NO ROCKETS: BUY THEM IN THE SHOP", 22,
                {1, 0.45f, 0.3f, 1})
          ->gameObject();
  ammo->Norockets->SetActive(false);
  // Has the same place and size as the rocket button. While both are active this one, created
  // later, lies on top; UIcontrol holds each object separately as Launcherobj and Weaponobj.
  Button* gun = MakeButton(shoot, "Weaponbutton", {br, {-390, 240}, {90, 90}},
                           call(&UIcontrol::DisableLauncher));
  MakeIcon(gun->gameObject(), "Gunicon", Icon::kBullet, {mid, {0, 14}, {40, 48}}, {0.95f, 0.8f, 0.35f, 1});
  MakeLabel(gun->gameObject(), "Gunlabel", {mid, {0, -30}, {90, 24}}, "GUN", 16);
  ui->Weaponobj = gun->gameObject();

  // The scope image itself is clear: the scope picture drawn over the view is what is seen.
  ui->Sniperscope = MakeImage(all, "Sniperscope", {mid, {0, 0}, {720, 720}}, {0, 0, 0, 0});
  // Adds 44 clear sprites, Scope0 to Scope43, so that a position in the list equals the number in
  // the name.
  for (int gun = 0; gun < 44; ++gun) {
    ui->Allsniperscopes.push_back(std::make_shared<Sprite>(
        Sprite{"Scope" + std::to_string(gun), {720, 720}, {0, 0, 0, 0}}));
  }

  // The image is disabled rather than its object, unlike the headshot word and the markers below,
  // which are switched off as objects.
  ui->Hiteffect = MakeCoverImage(all, "Hiteffect", {0.8f, 0, 0, 0.5f});
  ui->Hiteffect->SetEnabled(false);
  // The three levels share one red and differ in strength: alpha 0.3, 0.5 and 0.7.
  ui->Bloodlevel1 = std::make_shared<Sprite>(Sprite{"Bloodlevel1", {1280, 720}, {0.8f, 0, 0, 0.3f}});
  ui->Bloodlevel2 = std::make_shared<Sprite>(Sprite{"Bloodlevel2", {1280, 720}, {0.8f, 0, 0, 0.5f}});
  ui->Bloodlevel3 = std::make_shared<Sprite>(Sprite{"Bloodlevel3", {1280, 720}, {0.8f, 0, 0, 0.7f}});
  // Between the tutorial's line and the shooting hint, so it never lies on either.
  ui->Headshotobj = MakeText(all, "Headshotobj", {mid, {0, 150}, {300, 50}}, "HEADSHOT")->gameObject();
  ui->Headshotobj->AddComponent<battle::Disableit>()->Timedelay = 1.0f;
  ui->Headshotobj->SetActive(false);
  ui->Hitmarker = MakeIcon(all, "Hitmarker", Icon::kHitmarker, {mid, {0, 0}, {64, 64}});
  ui->Hitmarker->AddComponent<battle::Disableit>()->Timedelay = 0.2f;
  ui->Hitmarker->SetActive(false);
  // Shares the middle of the screen with the plain hit marker, but is larger, red and created
  // later, so it stands out if both are up. Its delay is longer too, 0.35 against 0.2.
  ui->Headshotmarker = MakeIcon(all, "Headshotmarker", Icon::kHitmarker, {mid, {0, 0}, {90, 90}},
                                {1, 0.2f, 0.15f, 1});
  ui->Headshotmarker->AddComponent<battle::Disableit>()->Timedelay = 0.35f;
  ui->Headshotmarker->SetActive(false);
  // Kept in a variable because its camera does not exist yet; View is set after the rigs are
  // built.
  auto* damageMarks = controllerObject->AddComponent<player::Damagemarks>();
  BuildDamageMarks(all, damageMarks);
  BuildEnemyMarks(all, controllerObject->AddComponent<player::Enemymarkers>());
  ui->Chopperalertmessageobj =
      MakeText(all, "Chopperalertmessageobj", {top, {0, -80}, {500, 40}}, "Enemy helicopter!")
          ->gameObject();
  ui->Mapset = MakeGroup(all, "Mapset");

  // Created hidden, like the other pages. Its name is used for lookups at the end of this
  // function, so a renamed page would silently drop out of those lists.
  GameObject* pause = MakeGroup(hud, "Pauseset", false);
  ui->Pauseset = pause;
  MakeBackdrop(pause, "Pausebackdrop");
  MakeTitle(pause, "Pausetitle", "PAUSED");
  // Two columns under the sensitivity slider: going on (resume, restart), leaving and sound,
  // the two shops (added with the weapons), and the settings page below them.
  Button* resume =
      MakeButton(pause, "Continuebutton", {mid, {-150, 55}, {260, 80}}, call(&UIcontrol::Hidepauseset));
  resume->targetGraphic()->SetColor(kGoColor);
  LabelControl(resume, "RESUME", 26);
  LabelControl(MakeButton(pause, "Restartbutton", {mid, {150, 55}, {260, 80}},
                          call(&UIcontrol::Restartlevel)),
               "RESTART", 26);
  LabelControl(MakeButton(pause, "Homebutton", {mid, {-150, -45}, {260, 80}}, [uiRef] {
                 if (!uiRef) return;
                 uiRef->Hidepauseset();  // the menu must not start paused
                 uiRef->Gotohomenow();
               }),
               "HOME", 26);
  {
    // The switch comes first because the button's callback refers to it; its Label is set last
    // because the text is a child of that button.
    auto* sound = pause->AddComponent<menus::Soundswitch>();
    Ref<menus::Soundswitch> soundRef(sound);
    Button* button = MakeButton(pause, "Pausesoundbutton", {mid, {150, -45}, {260, 80}}, [soundRef] {
      if (soundRef) soundRef->Toggle();
    });
    MakeIcon(button->gameObject(), "Pausesoundicon", Icon::kSound, {{0, 0.5f}, {14, 0}, {40, 40}});
    sound->Label = MakeLabel(button->gameObject(), "Pausesoundlabel", {mid, {20, 0}, {200, 80}},
                             "SOUND: ON", 24);
  }
  LabelControl(MakeButton(pause, "Pausesettingsbutton", {mid, {0, -230}, {260, 70}},
                          [] { menus::Settingsmenu::Open(); }),
               "SETTINGS", 26);

  GameObject* revive = MakeGroup(hud, "Resumepageset", false);
  ui->Resumepageset = revive;
  MakeBackdrop(revive, "Revivebackdrop", {0.12f, 0.04f, 0.04f, 0.96f});
  MakeTitle(revive, "Revivetitle", "YOU ARE DOWN");
  MakeLabel(revive, "Reviveoffer", {top, {0, -110}, {900, 40}},
            "Watch a video to get back up and keep fighting", 22);
  // The countdown: the bar under its caption drains over the seconds the offer stays.
  MakeImage(revive, "Resumefillback", {mid, {0, 50}, {320, 26}}, {1, 1, 1, 0.15f});
  // Lies exactly over the pale back, which shows the full length while this filled bar shortens.
  ui->Resumefillimg = MakeImage(revive, "Resumefillimg", {mid, {0, 50}, {320, 26}}, {0.95f, 0.75f, 0.2f, 1});
  ui->Resumefillimg->SetType(ImageType::kFilled);
  MakeLabel(revive, "Resumefilllabel", {mid, {0, 90}, {320, 34}}, "TIME LEFT", 22);
  Button* reviveButton = MakeButton(revive, "Revivebutton", {mid, {0, -80}, {300, 90}},
                                    call(&UIcontrol::Watchvideobuttonclicked));
  reviveButton->targetGraphic()->SetColor(kGoColor);
  MakeIcon(reviveButton->gameObject(), "Reviveicon", Icon::kPlay, {{0, 0.5f}, {20, 0}, {50, 50}});
  MakeLabel(reviveButton->gameObject(), "Revivebuttonlabel", {mid, {25, 0}, {240, 90}}, "REVIVE", 28);
  // Needs two calls, so it has its own callback instead of the helper: the offer is put away
  // before the failure result is shown.
  LabelControl(MakeButton(revive, "Noreviewbutton", {mid, {0, -190}, {200, 60}}, [uiRef] {
                 if (!uiRef) return;
                 uiRef->HideResumepage();
                 uiRef->ShowLevelFail();
               }),
               "NO THANKS", 20);

  // One page serves both outcomes. The titles sit in two hidden groups, one for success and one
  // for failure, while the figures and buttons are common to both.
  GameObject* result = MakeGroup(hud, "Levelcompleteset", false);
  ui->Levelcompleteset = result;
  MakeBackdrop(result, "Resultbackdrop");
  ui->Levelcompletstarset = MakeGroup(result, "Levelcompletstarset", false);
  MakeTitle(ui->Levelcompletstarset.get(), "Levelcompletetitle", "LEVEL COMPLETE")
      ->SetColor({0.5f, 1, 0.5f, 1});
  ui->Levelfailstarset = MakeGroup(result, "Levelfailstarset", false);
  MakeTitle(ui->Levelfailstarset.get(), "Levelfailtitle", "LEVEL FAILED")->SetColor({1, 0.45f, 0.4f, 1});
  // Captions only. The heights 120, 70 and 20 are repeated in the value texts below, so a row must
  // be moved in both places.
  const std::pair<const char*, float> rows[] = {{"KILLS", 120}, {"HEADSHOTS", 70}, {"REWARD", 20}};
  for (const auto& [name, y] : rows) {
    MakeLabel(result, std::string("Result") + name + "label", {mid, {-110, y}, {220, 40}}, name, 22,
              {1, 0.85f, 0.3f, 1});
  }
  ui->Totalkills = MakeText(result, "Totalkills", {mid, {110, 120}, {220, 40}});
  ui->Totalheadshots = MakeText(result, "Totalheadshots", {mid, {110, 70}, {220, 40}});
  ui->Totalreward = MakeText(result, "Totalreward", {mid, {110, 20}, {220, 40}});
  MakeLabel(result, "Resultcoinslabel", {tr, {-180, -20}, {120, 40}}, "COINS", 20, {1, 0.85f, 0.3f, 1});
  MakeIcon(result, "Resultcoinicon", Icon::kCoin, {tr, {-150, -26}, {28, 28}}, {1, 0.8f, 0.15f, 1});
  ui->Totalcoinstext = MakeText(result, "Totalcoinstext", {tr, {-20, -20}, {120, 40}});
  for (Text* value : {ui->Totalkills.get(), ui->Totalheadshots.get(), ui->Totalreward.get(),
                      ui->Totalcoinstext.get()}) {
    value->SetFontSize(22);
  }
  Button* next = MakeButton(result, "Nextbutton", {mid, {0, -120}, {300, 90}},
                            call(&UIcontrol::Nextbuttonclicked));
  next->targetGraphic()->SetColor(kGoColor);
  // Handed to UIcontrol, unlike the fixed label of the home button, so that the wording can be
  // changed.
  ui->Nextbuttontext = MakeText(next->gameObject(), "Nextbuttontext", {mid, {0, 0}, {300, 90}}, "NEXT");
  ui->Nextbuttontext->SetFontSize(28);
  LabelControl(
      MakeButton(result, "Resulthomebutton", {mid, {-260, -120}, {160, 90}}, call(&UIcontrol::Gotohomenow)),
      "HOME", 24);
  Button* video = MakeButton(result, "Rewardvideobutton", {mid, {260, -120}, {160, 90}},
                             call(&UIcontrol::WatchvideGetReward));
  MakeIcon(video->gameObject(), "Rewardvideoicon", Icon::kPlay, {{0, 0.5f}, {8, 0}, {40, 40}});
  // Fixed text, not read from the reward itself; it has to agree with what WatchvideGetReward
  // pays.
  MakeLabel(video->gameObject(), "Rewardvideolabel", {mid, {20, 8}, {120, 40}}, "+1000", 22);
  MakeLabel(video->gameObject(), "Rewardvideolabel2", {mid, {20, -18}, {120, 30}}, "COINS", 14);

  // A child of the HUD rather than of the control group, so it can still be seen when Allcontrols
  // is hidden.
  ui->Aliveenemieslesstext =
      MakeText(hud, "Aliveenemieslesstext", {mid, {0, 0}, {600, 80}}, "No enemies left to fight")
          ->gameObject();
  ui->Aliveenemieslesstext->SetActive(false);

  // The loading overlay of the result page's buttons: the next level, a retry and home all
  // load through it.
  GameObject* loadingCanvas = MakeCanvas("LoadingCanvas", 10);
  // Lives on a canvas of its own, so hiding HUD groups does not affect it.
  GameObject* loading = MakeGroup(loadingCanvas, "Loadingset", false);
  ui->Loadingset = loading;
  ui->Loadingtext = MakeText(loading, "Loadingtext", {mid, {0, 60}, {800, 40}});
  ui->RandomLoadingtexts = {"Check your parachute before you jump",
                            "Headshots end fights sooner", "Grenades clear rooftops"};
  GameObject* levelLoading = MakeGroup(loadingCanvas, "Levelloadingset", false);
  auto* loader = levelLoading->AddComponent<battle::Loadinganim>();
  loader->_ProgressBarSlider = MakeImage(levelLoading, "Progressbar", {mid, {0, -60}, {600, 30}});
  loader->_ProgressBarSlider->SetType(ImageType::kFilled);
  loader->_Loadingnumbertext = MakeText(levelLoading, "Loadingnumbertext", {mid, {0, -100}, {200, 30}});
  ui->Levelloadingset = levelLoading;

  // ---- sounds
  ui->Ambiencesource = controllerObject->AddComponent<AudioSource>();
  ui->Ambiencesource->SetClip(MakeAudioClip("ambience_wind", 30.0f));
  ui->Ambiencesource->SetLoop(true);
  ui->Othersoundsource = controllerObject->AddComponent<AudioSource>();
  // The list carries meaning by position: zoom_off is 0, zoom_on 1, level_complete 2 and so on up
  // to stand_up at 6. Add new clips at the end, since inserting one would shift the numbers after
  // it.
  for (const auto& [name, length] : std::vector<std::pair<std::string, float>>{
           {"zoom_off", 0.3f}, {"zoom_on", 0.3f}, {"level_complete", 2.5f}, {"level_fail", 2.5f},
           {"revive_offer", 1.0f}, {"crouch", 0.4f}, {"stand_up", 0.4f}}) {
    ui->Othersoundclips.push_back(MakeAudioClip(name, length));
  }

  // ---- tutorials (level 1)
  GameObject* hints = MakeGroup(hud, "Tutorialnew");
  auto* flightHints = hints->AddComponent<battle::Tutorialnew>();
  flightHints->Flycontrolset =
      MakeText(hints, "Flyhint", {mid, {0, 200}, {700, 40}}, "Drag the stick to steer your dive")
          ->gameObject();
  flightHints->Flycontrolset->SetActive(false);
  // Created before the shooting hint so that it darkens the view behind the hint and not the
  // hint's text and button.
  flightHints->Bgobj = MakeCoverImage(hints, "Hintbackground", {0, 0, 0, 0.4f})
                           ->gameObject();
  flightHints->Bgobj->SetActive(false);
  flightHints->Shootcontrolset = MakeGroup(hints, "Shoothint", false);
  MakeText(flightHints->Shootcontrolset.get(), "Shoothinttext", {mid, {0, 100}, {700, 40}},
           "Aim by dragging, fire with the red button")
      ->SetFontSize(24);
  GameObject* groundTutorial = MakeGroup(hud, "Tutorial");
  auto* tutorial = groundTutorial->AddComponent<battle::Tutorial>();
  // The shooting hint's button hands over to the ground tutorial (which switched itself off
  // when the scene was built).
  Ref<battle::Tutorialnew> hintsRef(flightHints);
  Ref<GameObject> tutorialRef(groundTutorial);
  LabelControl(MakeButton(flightHints->Shootcontrolset.get(), "Shoothintok", {mid, {0, -40}, {200, 70}},
                          [hintsRef, tutorialRef] {
                            // The hint is put away on every level, but the ground tutorial is
                            // switched on only in level 1.
                            if (hintsRef) hintsRef->Hideshootcontrolset();
                            if (tutorialRef && UIcontrol::Levelselected == 1) tutorialRef->SetActive(true);
                          }),
               "OK", 26);
  const char* hintTexts[] = {"Drag on the screen to look around", "Move with the stick",
                             "Hold the fire button to shoot", "Tap the scope to zoom",
                             "Tap the scope again to zoom out", "Tap crouch to duck",
                             "Tap crouch again to stand up", "Tap jump to jump",
                             "You are ready: clear the area"};
  // The position in the list is the tutorial step, so the texts must stay in the order the player
  // is taught. They share one place on the screen and start hidden. The count of 9 must match
  // hintTexts.
  for (int i = 0; i < 9; ++i) {
    GameObject* text = MakeText(groundTutorial, "Tutorialtext" + std::to_string(i),
                                {top, {0, -140}, {800, 40}}, hintTexts[i])
                           ->gameObject();
    text->SetActive(false);
    tutorial->Alltutorialtexts.emplace_back(text);
  }
  // Looks a button up by name under the given group and returns its image, or an empty reference
  // if there is no such child. The names must match those used when the buttons were made above.
  auto imageOf = [&](GameObject* group, const char* name) -> Ref<Image> {
    Transform* t = group->transform().Find(name);
    return t ? Ref<Image>(t->gameObject()->GetComponent<Image>()) : Ref<Image>();
  };
  tutorial->Pausebtn = imageOf(all, "Pausebutton");
  tutorial->Shootbtn = imageOf(shoot, "Shootbutton");
  tutorial->Zoombtn = imageOf(shoot, "Zoombutton");
  tutorial->Crouchbtn = imageOf(shoot, "Crouchbutton");
  tutorial->Jumpbtn = imageOf(shoot, "Groundjumpbutton");
  // On other levels the reference stays unset, which leaves UIcontrol without a tutorial to report
  // to.
  if (UIcontrol::Levelselected == 1) ui->_Tutorialref = tutorial;

  // ---- the player, the weapons and the bots
  BuildPlayerRig(refs);
  // The rigs receive refs with the terrain, helicopter, HUD and control groups already filled in,
  // so they have to come after those sections.
  BuildWeaponRig(refs);
  BuildBotRig(refs);
  BuildSettingsPage();
  // Nothing above sets ground, so this must follow the rigs. It links both ways: the player gets
  // the damage marks, and the marks get the player's camera as their view.
  if (refs.ground) {
    refs.ground->_Damagemarksref = damageMarks;
    damageMarks->View = refs.ground->mycamera;
  }
  // The pages the HUD's signals hide under.
  auto* pages = controllerObject->AddComponent<player::Hudpages>();
  // The two shop popups are not made in this function but come with the weapons, so the search has
  // to wait until the rigs are built. A page that is not found is left out.
  for (const char* page : {"Pauseset", "Granadepopup", "Launcherpopup", "Resumepageset",
                           "Levelcompleteset"}) {
    if (Transform* t = hud->transform().Find(page)) pages->Pages.emplace_back(t->gameObject());
  }
  // Added separately through its static reference, which is filled once the settings page has been
  // built.
  if (menus::Settingsmenu::Obj) pages->Pages.emplace_back(menus::Settingsmenu::Obj->gameObject());
  // Done after the rigs, when the builders have finished adding to both control sets.
  for (GameObject* set : {ui->Flycontrolset.get(), ui->Shootingcontrolset.get()}) {
    if (set) set->AddComponent<menus::Mirroredlayout>();
  }
  // The pages lie over everything else of the HUD (hints, countdowns, messages), the shops
  // over the pause page they open from, the result over all.
  for (const char* page : {"Pauseset", "Granadepopup", "Launcherpopup", "Resumepageset",
                           "Levelcompleteset"}) {
    // Each call moves a page to the end, so the final stacking is the order of this list: Pauseset
    // lowest of the five, Levelcompleteset on top. Unlike in the list above, the order here
    // matters.
    if (Transform* t = hud->transform().Find(page)) t->SetAsLastSibling();
  }
  return refs;
}

}  // namespace scenes
