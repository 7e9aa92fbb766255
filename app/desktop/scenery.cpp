#include "desktop/scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "battle/uicontrol.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/render/render_state.h"

namespace desktop {

using namespace platform;

namespace {

constexpr float kRoadWidth = 6.0f;     // asphalt, metres
constexpr float kRoadEdge = 0.5f;      // the light verge each side
constexpr float kRoadPiece = 20.0f;    // a road follows the ground in pieces this long at most
constexpr float kMarkerRadius = 14.0f;  // the landing ring, metres

struct Ground {
  bool terrain = false;
  float At(float x, float z) const { return terrain ? scenes::TerrainHeight(x, z) : 0.0f; }
};

// A box with its own axes: `x`, `y`, `z` unit and right-handed, sizes along them.
Matrix4 Box(const Vector3& centre, const Vector3& x, const Vector3& y, const Vector3& z,
            const Vector3& size) {
  Matrix4 m(1.0f);
  m[0] = Vector4(x * size.x, 0.0f);
  m[1] = Vector4(y * size.y, 0.0f);
  m[2] = Vector4(z * size.z, 0.0f);
  m[3] = Vector4(centre, 1.0f);
  return m;
}

Matrix4 AxisBox(const Vector3& centre, const Vector3& size) {
  return Box(centre, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, size);
}

scenes::GroundRect Grown(const scenes::GroundRect& r, float by) {
  return {r.minX - by, r.maxX + by, r.minZ - by, r.maxZ + by};
}

bool Inside(const scenes::GroundRect& r, float x, float z) {
  return x > r.minX && x < r.maxX && z > r.minZ && z < r.maxZ;
}

scenes::GroundRect Footprint(const SceneryLayout::Building& b) {
  return {b.centre.x - b.size.x / 2, b.centre.x + b.size.x / 2, b.centre.z - b.size.z / 2,
          b.centre.z + b.size.z / 2};
}

float DistanceToSegment(const Vector2& p, const Vector2& a, const Vector2& b) {
  const Vector2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Whether a straight road from a to b keeps off the rectangles (sampled every metre).
bool ClearOf(const Vector2& a, const Vector2& b, const std::vector<scenes::GroundRect>& rects) {
  const int steps = std::max(1, static_cast<int>(glm::length(b - a)));
  for (int k = 0; k <= steps; ++k) {
    const Vector2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps));
    for (const scenes::GroundRect& r : rects) {
      if (Inside(r, p.x, p.y)) return false;
    }
  }
  return true;
}

const Color kWallColours[] = {{0.78f, 0.74f, 0.64f, 1}, {0.62f, 0.64f, 0.66f, 1},
                              {0.72f, 0.55f, 0.42f, 1}, {0.60f, 0.66f, 0.58f, 1},
                              {0.82f, 0.80f, 0.76f, 1}};
const Color kGlass{0.12f, 0.16f, 0.22f, 1};
const Color kFrame{0.9f, 0.9f, 0.86f, 1};
const Color kDoor{0.32f, 0.2f, 0.12f, 1};
const Color kRoofEdge{0.3f, 0.28f, 0.27f, 1};

// The dressing of one building: its wall colour, roof edge, windows and a door on the wall that
// faces its level's marker.
void DressBuilding(const SceneryLayout& layout, int index, const Ground& ground, Scenery& out) {
  const SceneryLayout::Building& b = layout.buildings[static_cast<size_t>(index)];
  std::vector<FigureShape> shapes;
  const float base = b.centre.y - b.size.y / 2, top = b.centre.y + b.size.y / 2;
  const Color wall = kWallColours[static_cast<size_t>(index) % std::size(kWallColours)];
  // A skin just outside the walls gives the house its colour.
  shapes.push_back({Shape::kCube, AxisBox(b.centre, b.size + Vector3(0.04f, -0.02f, 0.04f)), wall});
  // The roof's edge: a dark band just wider than the roof that overhangs by 0.3 m.
  shapes.push_back({Shape::kCube,
                    AxisBox({b.centre.x, top + 0.2f, b.centre.z}, {b.size.x + 0.7f, 0.3f, b.size.z + 0.7f}),
                    kRoofEdge});
  // The door's wall: the one whose outward side points most towards the level's marker.
  Vector2 towards{0.0f, -1.0f};
  if (b.level >= 1 && b.level <= static_cast<int>(layout.markers.size())) {
    const Vector3& m = layout.markers[static_cast<size_t>(b.level - 1)];
    towards = {m.x - b.centre.x, m.z - b.centre.z};
  }
  int doorWall = 0;
  const Vector3 normals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  float best = -1e9f;
  for (int w = 0; w < 4; ++w) {
    const float d = normals[w].x * towards.x + normals[w].z * towards.y;
    if (d > best) best = d, doorWall = w;
  }
  const float groundAtCentre = std::max(base, ground.At(b.centre.x, b.centre.z));
  for (int w = 0; w < 4; ++w) {
    const Vector3 n = normals[w];
    const Vector3 along = Normalized(Cross(vec3::kUp, n));  // right-handed: along, up, n
    const float length = n.x != 0.0f ? b.size.z : b.size.x;
    const float half = n.x != 0.0f ? b.size.x / 2 : b.size.z / 2;
    const Vector3 face = b.centre + n * half;
    const int columns = std::max(1, static_cast<int>((length - 1.0f) / 2.6f));
    const float spacing = length / static_cast<float>(columns);
    const int doorColumn = columns / 2;
    float doorOffset = -length / 2 + spacing * (static_cast<float>(doorColumn) + 0.5f);
    if (w == doorWall) {
      const Vector3 at = face + along * doorOffset;
      const float foot = std::clamp(ground.At(at.x, at.z), base, top - 2.5f);
      const float height = std::min(2.3f, top - foot - 0.2f);
      const Vector3 centre{at.x, foot + height / 2, at.z};
      shapes.push_back({Shape::kCube, Box(centre + n * 0.06f, along, vec3::kUp, n, {1.6f, height + 0.15f, 0.12f}), kFrame});
      shapes.push_back({Shape::kCube, Box(centre + n * 0.1f, along, vec3::kUp, n, {1.3f, height, 0.12f}), kDoor});
      out.openings.push_back({index, true, centre, 1.3f, height, n});
    }
    for (float row = groundAtCentre + 1.7f; row + 0.85f <= top - 0.4f; row += 3.0f) {
      for (int c = 0; c < columns; ++c) {
        if (w == doorWall && c == doorColumn && row < groundAtCentre + 3.0f) continue;
        const Vector3 centre = Vector3(face.x, row, face.z) +
                               along * (-length / 2 + spacing * (static_cast<float>(c) + 0.5f));
        shapes.push_back({Shape::kCube, Box(centre + n * 0.05f, along, vec3::kUp, n, {1.35f, 1.65f, 0.1f}), kFrame});
        shapes.push_back({Shape::kCube, Box(centre + n * 0.09f, along, vec3::kUp, n, {1.1f, 1.4f, 0.1f}), kGlass});
        out.openings.push_back({index, false, centre, 1.1f, 1.4f, n});
      }
    }
  }
  out.buildingShapes.push_back(std::move(shapes));
  out.owners.push_back(b.object);
}

// A road from a to b in pieces that follow the ground: the light verge, the asphalt, a dashed
// centre line.
void LayRoad(const Vector2& a, const Vector2& b, const Ground& ground, Scenery& out) {
  out.roads.push_back({a, b, kRoadWidth + 2 * kRoadEdge});
  const float length = glm::length(b - a);
  if (length < 1.0f) return;
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / kRoadPiece)));
  for (int k = 0; k < pieces; ++k) {
    const Vector2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(pieces));
    const Vector2 q = a + (b - a) * (static_cast<float>(k + 1) / static_cast<float>(pieces));
    const Vector3 from{p.x, ground.At(p.x, p.y), p.y}, to{q.x, ground.At(q.x, q.y), q.y};
    const Vector3 z = Normalized(to - from);
    const Vector3 x = Normalized(Cross(vec3::kUp, z));
    const Vector3 y = Cross(z, x);
    const float piece = glm::length(to - from);
    const Vector3 mid = (from + to) * 0.5f;
    // Overlapping a little at the joints, so a bend in the ground leaves no gap.
    out.shapes.push_back({Shape::kCube, Box(mid + y * 0.12f, x, y, z, {kRoadWidth + 2 * kRoadEdge, 0.2f, piece + 0.6f}),
                          {0.62f, 0.6f, 0.55f, 1}});
    out.shapes.push_back({Shape::kCube, Box(mid + y * 0.15f, x, y, z, {kRoadWidth, 0.2f, piece + 0.8f}),
                          {0.17f, 0.17f, 0.18f, 1}});
    out.shapes.push_back({Shape::kCube, Box(mid + y * 0.17f, x, y, z, {0.25f, 0.2f, piece * 0.5f}),
                          {0.92f, 0.88f, 0.7f, 1}});
  }
}

void DressLake(const SceneryLayout& layout, Scenery& out) {
  const scenes::GroundRect& r = layout.lake;
  // The water shows level with its highest ground, so no swell of the terrain pokes through it.
  float y = layout.lakeSurface;
  if (layout.terrain) {
    for (float x = r.minX; x <= r.maxX; x += 2.0f) {
      for (float z = r.minZ; z <= r.maxZ; z += 2.0f) y = std::max(y, scenes::TerrainHeight(x, z) + 0.2f);
    }
  }
  const float w = r.maxX - r.minX, d = r.maxZ - r.minZ;
  const float cx = (r.minX + r.maxX) / 2, cz = (r.minZ + r.maxZ) / 2;
  // The shore: a sandy band round the water, sunk into the ground it borders.
  const Color sand{0.78f, 0.72f, 0.55f, 1};
  const float band = 5.0f;
  out.shapes.push_back({Shape::kCube, AxisBox({cx, y - 1.5f, r.minZ - band / 2 + 1}, {w + 2 * band, 3.1f, band}), sand});
  out.shapes.push_back({Shape::kCube, AxisBox({cx, y - 1.5f, r.maxZ + band / 2 - 1}, {w + 2 * band, 3.1f, band}), sand});
  out.shapes.push_back({Shape::kCube, AxisBox({r.minX - band / 2 + 1, y - 1.5f, cz}, {band, 3.1f, d}), sand});
  out.shapes.push_back({Shape::kCube, AxisBox({r.maxX + band / 2 - 1, y - 1.5f, cz}, {band, 3.1f, d}), sand});
  out.shapes.push_back({Shape::kPlane, AxisBox({cx, y, cz}, {w, 1, d}), {0.13f, 0.3f, 0.5f, 1}});
  // Shallows: a lighter, see-through rim inside the shore.
  const Color shallow{0.45f, 0.7f, 0.8f, 0.45f};
  const float rim = 8.0f;
  out.shapes.push_back({Shape::kPlane, AxisBox({cx, y + 0.04f, r.minZ + 1 + rim / 2}, {w - 2, 1, rim}), shallow});
  out.shapes.push_back({Shape::kPlane, AxisBox({cx, y + 0.04f, r.maxZ - 1 - rim / 2}, {w - 2, 1, rim}), shallow});
  out.shapes.push_back({Shape::kPlane, AxisBox({r.minX + 1 + rim / 2, y + 0.04f, cz}, {rim, 1, d - 2 - 2 * rim}), shallow});
  out.shapes.push_back({Shape::kPlane, AxisBox({r.maxX - 1 - rim / 2, y + 0.04f, cz}, {rim, 1, d - 2 - 2 * rim}), shallow});
  // The sheen: long faint light streaks across the water.
  RandomSource streaks(11);
  for (int k = 0; k < 7; ++k) {
    const float sx = streaks.Range(r.minX + 30, r.maxX - 30), sz = streaks.Range(r.minZ + 20, r.maxZ - 20);
    const float length = streaks.Range(30.0f, 70.0f), angle = streaks.Range(-0.25f, 0.25f);
    const Vector3 z{std::sin(angle), 0, std::cos(angle)};
    const Vector3 x = Normalized(Cross(vec3::kUp, z));
    out.shapes.push_back({Shape::kPlane, Box({sx, y + 0.06f, sz}, x, vec3::kUp, z, {streaks.Range(1.5f, 4.0f), 1, length}),
                          {0.85f, 0.92f, 1.0f, 0.22f}});
  }
}

// The landing marker: a bright ring with a cross, flat on the ground.
void DressMarker(const Vector3& marker, const Ground& ground, Scenery& out) {
  const Color ring{1.0f, 0.5f, 0.08f, 1}, cross{0.96f, 0.96f, 0.92f, 1};
  constexpr int kSegments = 32;
  const float chord = 2 * mathf::kPi * kMarkerRadius / kSegments + 0.4f;
  for (int k = 0; k < kSegments; ++k) {
    const float a = 2 * mathf::kPi * static_cast<float>(k) / kSegments;
    const Vector3 x{std::cos(a), 0, std::sin(a)};  // outwards
    const Vector3 z = Cross(x, vec3::kUp);          // along the ring
    const Vector3 at{marker.x + x.x * kMarkerRadius, 0, marker.z + x.z * kMarkerRadius};
    const Vector3 c{at.x, ground.At(at.x, at.z) + 0.1f, at.z};
    out.shapes.push_back({Shape::kCube, Box(c, x, vec3::kUp, z, {3.0f, 0.3f, chord}), ring});
  }
  const float y = ground.At(marker.x, marker.z) + 0.15f;
  out.shapes.push_back({Shape::kCube, AxisBox({marker.x, y, marker.z}, {2.5f, 0.3f, 2 * kMarkerRadius - 4}), cross});
  out.shapes.push_back({Shape::kCube, AxisBox({marker.x, y, marker.z}, {2 * kMarkerRadius - 4, 0.3f, 2.5f}), cross});
}

}  // namespace

SceneryLayout ReadSceneryLayout() {
  SceneryLayout layout;
  if (!Engine::HasCurrent()) return layout;
  GameObject* levels = nullptr;
  for (GameObject* go : Engine::Current().AllObjects()) {
    const std::string& name = go->name();
    if (name == "Terrain") layout.terrain = true;
    if (name == "Levels" && !go->transform().parent()) levels = go;
    auto* r = go->GetComponent<MeshRenderer>();
    if (!r || r->shape() != PrimitiveType::kCube) continue;
    const Vector3 at = go->transform().position();
    if (name == "Lake") {
      const Vector3 s = r->size();
      layout.hasLake = true;
      layout.lake = {at.x - s.x / 2, at.x + s.x / 2, at.z - s.z / 2, at.z + s.z / 2};
      layout.lakeSurface = at.y + s.y / 2;
    } else if (name.rfind("Building", 0) == 0) {
      SceneryLayout::Building b{go, at, r->size(), std::atoi(name.c_str() + 8)};
      layout.buildings.push_back(b);
    }
  }
  std::stable_sort(layout.buildings.begin(), layout.buildings.end(), [](const auto& a, const auto& b) {
    return a.object->name() < b.object->name();
  });
  if (levels) {
    for (Transform* child : levels->transform().children()) {
      layout.markers.push_back(child->position());
    }
  }
  layout.level = battle::UIcontrol::Levelselected;
  return layout;
}

Scenery BuildScenery(const SceneryLayout& layout) {
  Scenery out;
  const Ground ground{layout.terrain};
  for (int i = 0; i < static_cast<int>(layout.buildings.size()); ++i) DressBuilding(layout, i, ground, out);

  std::vector<scenes::GroundRect> zones;
  for (const Vector3& m : layout.markers) zones.push_back(scenes::DropZone(m));
  std::vector<scenes::GroundRect> houses;
  for (const auto& b : layout.buildings) houses.push_back(Grown(Footprint(b), 1.0f));

  // Roads: every building's door to the nearest edge of its level's drop zone, and each level's
  // marker to the next; a road that would cross the lake or another building is left out.
  std::vector<scenes::GroundRect> blocked = houses;
  if (layout.hasLake) blocked.push_back(Grown(layout.lake, 6.0f));
  for (const Scenery::Opening& o : out.openings) {
    if (!o.door) continue;
    const SceneryLayout::Building& b = layout.buildings[static_cast<size_t>(o.building)];
    if (b.level < 1 || b.level > static_cast<int>(zones.size())) continue;
    const scenes::GroundRect& zone = zones[static_cast<size_t>(b.level - 1)];
    const Vector2 a{o.centre.x + o.normal.x * 1.2f, o.centre.z + o.normal.z * 1.2f};
    const Vector2 to{std::clamp(a.x, zone.minX, zone.maxX), std::clamp(a.y, zone.minZ, zone.maxZ)};
    std::vector<scenes::GroundRect> others;
    for (size_t k = 0; k < houses.size(); ++k) {
      if (static_cast<int>(k) != o.building) others.push_back(houses[k]);
    }
    if (layout.hasLake) others.push_back(Grown(layout.lake, 6.0f));
    // The first metres leave the door straight out, clear of its own walls.
    const Vector2 out2 = a + Vector2(o.normal.x, o.normal.z) * (kRoadWidth / 2 + kRoadEdge);
    if (ClearOf(out2, to, others)) LayRoad(Vector2(o.centre.x, o.centre.z), to, ground, out);
  }
  for (size_t k = 0; k + 1 < layout.markers.size(); ++k) {
    const Vector2 a{layout.markers[k].x, layout.markers[k].z};
    const Vector2 b{layout.markers[k + 1].x, layout.markers[k + 1].z};
    if (ClearOf(a, b, blocked)) LayRoad(a, b, ground, out);
  }

  if (layout.hasLake) DressLake(layout, out);
  const bool marked = layout.level >= 1 && layout.level <= static_cast<int>(layout.markers.size());
  if (marked) DressMarker(layout.markers[static_cast<size_t>(layout.level - 1)], ground, out);

  // Trees: round and tall ones of a few sizes and greens on the open ground around each level's
  // town and over the field, kept off the roads, buildings, the lake, the drop zones and the
  // marker.
  RandomSource plant(23);
  const Color greens[] = {{0.18f, 0.38f, 0.16f, 1}, {0.26f, 0.45f, 0.18f, 1}, {0.14f, 0.3f, 0.17f, 1}};
  auto clear = [&](float x, float z, float r) {
    for (const auto& h : houses) if (Inside(Grown(h, r + 0.5f), x, z)) return false;
    for (const auto& zn : zones) if (Inside(Grown(zn, r), x, z)) return false;
    if (layout.hasLake && Inside(Grown(layout.lake, r + 6.0f), x, z)) return false;
    for (const Scenery::Road& road : out.roads) {
      if (DistanceToSegment({x, z}, road.from, road.to) < road.width / 2 + r) return false;
    }
    for (const Scenery::Tree& t : out.trees) {
      if (glm::length(Vector2(t.base.x - x, t.base.z - z)) < t.crownRadius + r) return false;
    }
    return true;
  };
  auto tryTree = [&](float x, float z) {
    const float r = plant.Range(2.4f, 4.4f);
    const int kind = plant.Range(0, 3);
    const Color green = greens[plant.Range(0, 3)];
    const float trunk = plant.Range(2.0f, 3.6f);
    if (std::abs(x) > scenes::kFieldSize / 2 - 5 || std::abs(z) > scenes::kFieldSize / 2 - 5) return;
    if (!clear(x, z, r)) return;
    const float y = ground.At(x, z);
    out.trees.push_back({{x, y, z}, r});
    out.shapes.push_back({Shape::kCylinder, AxisBox({x, y + trunk / 2 - 0.2f, z}, {0.45f, trunk + 0.4f, 0.45f}),
                          {0.36f, 0.25f, 0.15f, 1}});
    if (kind == 0) {  // a tall one: its crown stretched up
      out.shapes.push_back({Shape::kBall, AxisBox({x, y + trunk + r * 1.1f, z}, {r * 1.6f, r * 3.0f, r * 1.6f}), green});
    } else {
      out.shapes.push_back({Shape::kBall, AxisBox({x, y + trunk + r * 0.8f, z}, {r * 2, r * 1.7f, r * 2}), green});
    }
  };
  // Groves read from the air where single trees would be specks.
  for (const Vector3& m : layout.markers) {
    for (int g = 0; g < 3; ++g) {
      const float angle = plant.Range(0.0f, 2 * mathf::kPi), distance = plant.Range(30.0f, 150.0f);
      const float gx = m.x + std::cos(angle) * distance, gz = m.z + std::sin(angle) * distance;
      for (int k = 0; k < 7; ++k) tryTree(gx + plant.Range(-16.0f, 16.0f), gz + plant.Range(-16.0f, 16.0f));
    }
  }
  if (!layout.markers.empty() || layout.hasLake) {
    for (int k = 0; k < 120; ++k) {
      const float h = scenes::kFieldSize / 2;
      tryTree(plant.Range(-h, h), plant.Range(-h, h));
    }
  }
  return out;
}

void AppendScenery(std::vector<FigureShape>& out) {
  // The scene's load, the level and an object of the town: a new engine may count its loads
  // from the same number again, but not keep the last one's objects.
  static const Engine* cachedEngine = nullptr;
  static int cachedScene = -1, cachedLevel = -1;
  static Ref<GameObject> anchor;
  static bool anchored = false;
  static Scenery cached;
  if (!Engine::HasCurrent()) return;
  const Engine* engine = &Engine::Current();
  const int scene = SceneManager::GetActiveScene().handle;
  const int level = battle::UIcontrol::Levelselected;
  if (engine != cachedEngine || scene != cachedScene || level != cachedLevel || (anchored && !anchor)) {
    const SceneryLayout layout = ReadSceneryLayout();
    cached = BuildScenery(layout);
    cachedEngine = engine;
    cachedScene = scene;
    cachedLevel = level;
    anchored = !layout.buildings.empty();
    anchor = anchored ? layout.buildings.front().object : Ref<GameObject>();
  }
  for (size_t k = 0; k < cached.buildingShapes.size(); ++k) {
    const GameObject* owner = cached.owners[k].get();
    if (!owner || !owner->activeInHierarchy()) continue;
    out.insert(out.end(), cached.buildingShapes[k].begin(), cached.buildingShapes[k].end());
  }
  out.insert(out.end(), cached.shapes.begin(), cached.shapes.end());
}

}  // namespace desktop
