#include "desktop/draw_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include <fmt/format.h>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "battle/uicontrol.h"
#include "menus/settings_page.h"
#include "player/hud_signals.h"
#include "desktop/bindings.h"
#include "desktop/figures.h"
#include "desktop/scenery.h"
#include "desktop/view_eye.h"
#include "platform/core/core.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "scenes/ingame1.h"

namespace desktop {

using namespace platform;

namespace {

struct Drawable {
  Shape shape;
  std::shared_ptr<const MeshData> mesh;
  Matrix4 model;
  Color color;
  int layer;
  Vector3 centre;
  float radius;  // bounding sphere; negative: never culled
  bool mapOnly = false;  // a marker for the map's top-down camera, not for the eye
  bool blobShadow = false;
};

// Half the diagonal of a unit box after scaling, where the lengths of the matrix columns are the
// sizes: 2 x 3 x 6 gives a diagonal of 7 and a radius of 3.5. It holds for shapes that fit a unit
// box around their own origin.
float BoundingRadius(const Matrix4& m) {
  const float a = glm::length(Vector3(m[0])), b = glm::length(Vector3(m[1])),
              c = glm::length(Vector3(m[2]));
  return 0.5f * std::sqrt(a * a + b * b + c * c);
}

void AddShape(std::vector<Drawable>& out, Shape shape, const Matrix4& model, const Color& color,
              int layer) {
  // The fourth column of the model matrix is the translation, which is the centre of a shape built
  // around its origin.
  out.push_back({shape, nullptr, model, color, layer, Vector3(model[3]), BoundingRadius(model)});
}

// A capsule's long axis is its largest size; its ends are half spheres of the other two sizes.
void AddCapsule(std::vector<Drawable>& out, const Matrix4& world, const Vector3& size,
                const Color& color, int layer) {
  // The y axis wins a tie for the largest size, and x wins over z, so exactly one axis is chosen.
  int axis = 1;
  if (size.x > size.y && size.x >= size.z) axis = 0;
  if (size.z > size.y && size.z > size.x) axis = 2;
  Matrix4 align(1.0f);  // turns the capsule's own y axis onto `axis`
  // Holds the two sizes across the long axis, as the scales of the capsule's own x and z after the
  // turn. The turn for a long x axis lays the capsule's own x along the world matrix's y, which is
  // why size.y comes first there.
  Vector3 across{size.x, size.z, 0.0f};
  if (axis == 0) {
    align = glm::rotate(Matrix4(1.0f), -mathf::kPi / 2, Vector3(0, 0, 1));
    across = {size.y, size.z, 0.0f};
  } else if (axis == 2) {
    align = glm::rotate(Matrix4(1.0f), mathf::kPi / 2, Vector3(1, 0, 0));
    across = {size.x, size.y, 0.0f};
  }
  const float length = size[axis];
  const float diameter = 0.5f * (across.x + across.y);
  // The straight part is what the two half spheres leave over: size 1 x 2 x 1 has diameter 1 and a
  // middle of 1, with spheres at +0.5 and -0.5, 2 long in all. With three equal sizes the middle
  // is 0, no cylinder is added and both spheres fall on the same place.
  const float middle = std::max(0.0f, length - diameter);
  const Matrix4 base = world * align;
  if (middle > 0.0f) {
    AddShape(out, Shape::kCylinder, glm::scale(base, {across.x, middle, across.y}), color, layer);
  }
  for (float end : {-0.5f, 0.5f}) {
    const Matrix4 m = glm::translate(base, {0.0f, end * middle, 0.0f});
    // Whole spheres are used for the ends; their inner halves disappear inside the cylinder.
    AddShape(out, Shape::kSphere, glm::scale(m, {across.x, std::min(diameter, length), across.y}),
             color, layer);
  }
}

// The bots' and the player's markers on the map: flat discs the map camera looks down on, which
// from eye height would lie as coloured slabs on the ground.
bool IsMapMarker(const GameObject& go) { return go.name() == "Mapicon" || go.name() == "Mapset"; }

// The ground shadows from the air fall on: the level's rolling terrain where the scene has one
// (a ground mesh), else the flat ground's top.
float gFlatGround = 0.0f;
float FlatGround(float, float) { return gFlatGround; }
float Terrain(float x, float z) { return scenes::TerrainHeight(x, z); }

std::vector<Drawable> CollectDrawables(GroundHeight ground, unsigned parts, const ViewEye& eye) {
  std::vector<Drawable> out;
  std::vector<FigureShape> figure;
  if ((parts & kFigures) != 0) {
    // The player's own soldier, when the eye stands behind him.
    AppendOwnFigure(eye, figure);
    for (const FigureShape& f : figure) AddShape(out, f.shape, f.model, f.color, 0);
  }
  if ((parts & kScenery) != 0) {
    // The town's dressing: windows, doors, roads, trees, the lake's shore, the landing marker.
    figure.clear();
    AppendScenery(figure);
    for (const FigureShape& f : figure) AddShape(out, f.shape, f.model, f.color, 0);
  }
  for (GameObject* go : Engine::Current().AllObjects()) {
    if (!go->activeInHierarchy()) continue;
    for (Renderer* r : go->GetComponents<Renderer>()) {
      const size_t first = out.size();
      // Behind the player his gun (and its flash) goes from before his eyes into his figure's
      // hands; it shows there while he aims too, when the look hides it to sight past it.
      bool hidden = false;
      const bool carried = CarriedByLook(eye, *go, hidden);
      if (hidden || (!r->isVisible() && !carried)) continue;
      // The shapes built for the object, kept when their part of the world is wanted.
      auto take = [&](unsigned part) {
        if ((parts & part) == 0) return;
        for (const FigureShape& f : figure) {
          AddShape(out, f.shape, carried ? IntoHands(eye, *go) * f.model : f.model, f.color,
                   go->layer());
          out.back().blobShadow = f.blobShadow;
        }
      };
      const Color& paint = r->sharedMaterial()->color;
      figure.clear();
      if (IsFigurePart(*go)) {
        // A soldier's hit box shows as the part of his figure it carries.
        AppendFigure(*go, figure, ground);
        take(kFigures);
        continue;
      }
      if (IsCanopy(*go) && r->shape() == PrimitiveType::kSphere) {
        AppendCanopy(*go, r->size(), paint, figure);
        take(kFigures);
        continue;
      }
      if (AppendEffect(*go, r->size(), paint, figure)) {
        take(kEffects);
        continue;
      }
      if (AppendStreet(*go, r->size(), paint, figure)) {
        take(kFigures);
        continue;
      }
      if (IsHelicopter(*go)) {
        AppendHelicopter(*go, paint, figure, ground);
        AppendCabin(eye, *go, paint, figure);
        take(kFigures);
        continue;
      }
      if ((parts & kScenery) == 0) continue;
      const Matrix4 world = carried ? IntoHands(eye, *go) * go->transform().localToWorldMatrix()
                                    : go->transform().localToWorldMatrix();
      const Color& color = r->sharedMaterial()->color;
      const Vector3& size = r->size();
      switch (r->shape()) {
        case PrimitiveType::kCube:
          AddShape(out, Shape::kCube, glm::scale(world, size), color, go->layer());
          break;
        case PrimitiveType::kSphere:
          AddShape(out, Shape::kSphere, glm::scale(world, size), color, go->layer());
          break;
        case PrimitiveType::kCylinder:
          AddShape(out, Shape::kCylinder, glm::scale(world, size), color, go->layer());
          break;
        case PrimitiveType::kPlane:
          AddShape(out, Shape::kPlane, glm::scale(world, {size.x, 1.0f, size.z}), color,
                   go->layer());
          break;
        case PrimitiveType::kCapsule: AddCapsule(out, world, size, color, go->layer()); break;
        case PrimitiveType::kMesh: {
          // A static mesh draws the triangles its collider holds; without one, its bounds.
          auto* collider = go->GetComponent<MeshCollider>();
          if (collider && collider->mesh() && !collider->mesh()->indices.empty()) {
            out.push_back({Shape::kTriangles, collider->mesh(), world, color, go->layer(),
                           Vector3(world[3]), -1.0f});
          } else {
            AddShape(out, Shape::kCube, glm::scale(world, size), color, go->layer());
          }
          break;
        }
      }
      if (IsMapMarker(*go)) {
        for (size_t k = first; k < out.size(); ++k) out[k].mapOnly = true;
      }
    }
  }
  return out;
}

// The six planes of a view-projection matrix, each (normal, offset) with the inside positive.
std::array<Vector4, 6> FrustumPlanes(const Matrix4& vp) {
  // A point is inside when -w <= x, y, z <= w in clip space, so each plane is the fourth row of
  // the matrix plus or minus another row. glm stores columns, and the transpose makes the rows
  // reachable by index.
  const Matrix4 t = glm::transpose(vp);
  std::array<Vector4, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  // Unit normals make the plane equation a distance in world units, which InFrustum compares with
  // a radius.
  for (Vector4& p : planes) p /= glm::length(Vector3(p));
  return planes;
}

bool InFrustum(const std::array<Vector4, 6>& planes, const Vector3& centre, float radius) {
  if (radius < 0.0f) return true;
  for (const Vector4& p : planes) {
    // Rejects a sphere that lies wholly behind one plane: with radius 3.5, a distance of -2 stays
    // and -4 goes. A sphere just outside a corner of the frustum can still pass, which costs an
    // extra instance but loses nothing visible.
    if (glm::dot(Vector3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

}  // namespace

bool TooSmallToSee(const Matrix4& viewProj, float pixelsPerUnit, const Vector3& centre,
                   float radius) {
  if (radius < 0.0f) return false;
  // The clip w is the distance along the view (1 for a flat projection).
  const float w = glm::dot(glm::row(viewProj, 3), Vector4(centre, 1.0f));
  if (w <= radius) return false;  // around the eye: near, whatever its size
  return 2.0f * radius * pixelsPerUnit / w < kSmallestShapePixels;
}

namespace {

CameraPass PassOf(const Camera& camera, bool first) {
  CameraPass pass;
  const Transform& t = *camera.transform();
  const Matrix4 camWorld = glm::translate(Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // The engine's cameras look along +z; OpenGL's along -z.
  pass.view = glm::scale(Matrix4(1.0f), {1.0f, 1.0f, -1.0f}) * glm::inverse(camWorld);
  const float aspect = camera.aspect();
  if (camera.orthographic()) {
    const float h = camera.orthographicSize();
    pass.projection =
        glm::ortho(-h * aspect, h * aspect, -h, h, camera.nearClipPlane(), camera.farClipPlane());
  } else {
    pass.projection = glm::perspective(camera.fieldOfView() * mathf::kDeg2Rad, aspect,
                                       camera.nearClipPlane(), camera.farClipPlane());
  }
  pass.eye = t.position();
  pass.orthographic = camera.orthographic();
  const ViewportRect& r = camera.rect();
  pass.x = static_cast<int>(std::lround(r.x * ViewSize::width()));
  pass.y = static_cast<int>(std::lround(r.y * ViewSize::height()));
  pass.width = camera.pixelWidth();
  pass.height = camera.pixelHeight();
  // A camera over the whole view after the first adds to the picture (the gun over the look);
  // one in a part of the view (the map in its corner) paints its own background there.
  const bool wholeView = r.width >= 0.99f && r.height >= 0.99f;
  pass.clearColor = first || !wholeView;
  pass.background = camera.backgroundColor();
  pass.sky = pass.clearColor && wholeView && !camera.orthographic();
  // Without fog the horizon is the overhead colour paled, as haze pales a clear sky.
  const Color& b = pass.background;
  pass.horizon = RenderSettings::fog()
                     ? RenderSettings::fogColor()
                     : Color{b.r + (1.0f - b.r) * 0.45f, b.g + (1.0f - b.g) * 0.45f,
                             b.b + (1.0f - b.b) * 0.45f, 1.0f};
  return pass;
}

// The ground past the map's edge: the colour and lowest height of the ground meshes.
struct Skirt {
  bool present = false;
  bool terrain = false;  // a ground mesh: the level's rolling terrain
  float height = 0.0f;
  Color color;
};

Skirt GroundSkirt() {
  Skirt skirt;
  for (GameObject* go : Engine::Current().AllObjects()) {
    if (!go->activeInHierarchy() || !go->CompareTag("Ground")) continue;
    auto* renderer = go->GetComponent<Renderer>();
    if (!renderer || !renderer->isVisible()) continue;
    const Matrix4 world = go->transform().localToWorldMatrix();
    float height = 0.0f;
    if (renderer->shape() == PrimitiveType::kCube || renderer->shape() == PrimitiveType::kPlane) {
      // A flat ground: its top face.
      const float half = renderer->shape() == PrimitiveType::kCube ? 0.5f * renderer->size().y : 0.0f;
      height = Vector3(world * Vector4(0.0f, half, 0.0f, 1.0f)).y;
    } else {
      auto* collider = go->GetComponent<MeshCollider>();
      if (!collider || !collider->mesh()) continue;
      float lowest = std::numeric_limits<float>::max();
      for (const Vector3& v : collider->mesh()->vertices) {
        lowest = std::min(lowest, Vector3(world * Vector4(v, 1.0f)).y);
      }
      if (lowest == std::numeric_limits<float>::max()) continue;
      height = lowest - 0.5f;  // under the hills' lowest point, so it never shows through them
      skirt.terrain = true;
    }
    if (!skirt.present || height < skirt.height) skirt.height = height;
    skirt.color = renderer->sharedMaterial()->color;
    skirt.present = true;
  }
  return skirt;
}

}  // namespace

World BuildWorld(unsigned parts) {
  World world;
  Lighting& l = world.lighting;
  l.ambient = RenderSettings::ambientLight();
  l.fog = RenderSettings::fog();
  l.fogMode = RenderSettings::fogMode();
  l.fogStart = RenderSettings::fogStartDistance();
  l.fogEnd = RenderSettings::fogEndDistance();
  l.fogDensity = RenderSettings::fogDensity();
  l.fogColor = RenderSettings::fogColor();
  if (!Engine::HasCurrent()) return world;
  for (GameObject* go : Engine::Current().AllObjects()) {
    if (!go->activeInHierarchy()) continue;
    Light* light = go->GetComponent<Light>();
    if (!light || !light->enabled() || light->type != LightType::kDirectional) continue;
    l.towardsSun = -go->transform().forward();
    l.sun = {light->color.r * light->intensity, light->color.g * light->intensity,
             light->color.b * light->intensity, 1.0f};
    break;
  }

  std::vector<Camera*> cameras = Camera::allCameras();
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  const Skirt skirt = GroundSkirt();
  gFlatGround = skirt.height;
  if (skirt.present) l.fogFloor = skirt.height;
  GroundHeight ground = nullptr;
  if (skirt.present) ground = skirt.terrain ? Terrain : FlatGround;
  const ViewEye eye = ChooseEye();
  const std::vector<Drawable> drawables = CollectDrawables(ground, parts, eye);
  for (const Camera* camera : cameras) {
    CameraPass pass = PassOf(*camera, world.cameras.empty());
    if (!ApplyEye(eye, *camera, pass)) continue;
    if (skirt.present && pass.sky) {
      pass.ground = true;
      pass.groundHeight = skirt.height;
      pass.groundColor = skirt.color;
    }
    const Matrix4 viewProj = pass.projection * pass.view;
    const std::array<Vector4, 6> planes = FrustumPlanes(viewProj);
    // Clip-space units to pixels, up the view.
    const float pixelsPerUnit = 0.5f * static_cast<float>(pass.height) * pass.projection[1][1];
    const uint32_t mask = camera->cullingMask().value;
    std::map<std::tuple<bool, bool, int, const MeshData*>, size_t> index;
    for (const Drawable& d : drawables) {
      if ((mask & (1u << d.layer)) == 0) continue;
      if (d.mapOnly && !camera->orthographic()) continue;
      if (!InFrustum(planes, d.centre, d.radius)) continue;
      if (TooSmallToSee(viewProj, pixelsPerUnit, d.centre, d.radius)) continue;
      const bool transparent = d.color.a < 0.999f;
      if (d.color.a <= 0.0f) continue;
      const auto key =
          std::make_tuple(transparent, d.blobShadow, static_cast<int>(d.shape), d.mesh.get());
      auto it = index.find(key);
      if (it == index.end()) {
        it = index.emplace(key, pass.batches.size()).first;
        pass.batches.push_back({d.shape, d.mesh, transparent, d.blobShadow, {}});
      }
      pass.batches[it->second].instances.push_back({d.model, d.color});
      ++pass.instanceCount;
    }
    // Opaque batches first, each front to back and the one with the nearest shape first, so
    // the depth test spares what near shapes hide (the cabin's walls hide most of the world);
    // blended ones back to front.
    const Vector3 from = pass.eye;
    auto nearer = [&](const Instance& p, const Instance& q) {
      return glm::distance(Vector3(p.model[3]), from) < glm::distance(Vector3(q.model[3]), from);
    };
    std::vector<std::pair<float, size_t>> nearest;
    for (Batch& b : pass.batches) {
      if (!b.transparent && b.shape != Shape::kTriangles) {
        std::sort(b.instances.begin(), b.instances.end(), nearer);
      }
    }
    std::stable_sort(pass.batches.begin(), pass.batches.end(), [&](const Batch& a, const Batch& b) {
      if (a.transparent != b.transparent) return !a.transparent;
      if (a.transparent || a.instances.empty() || b.instances.empty()) return false;
      // A mesh's origin says little of where its triangles are: meshes go after the shapes.
      if ((a.shape == Shape::kTriangles) != (b.shape == Shape::kTriangles)) {
        return b.shape == Shape::kTriangles;
      }
      return nearer(a.instances.front(), b.instances.front());
    });
    for (Batch& b : pass.batches) {
      if (!b.transparent) continue;
      const Vector3 eye = pass.eye;
      std::sort(b.instances.begin(), b.instances.end(), [&](const Instance& p, const Instance& q) {
        return glm::distance(Vector3(p.model[3]), eye) > glm::distance(Vector3(q.model[3]), eye);
      });
    }
    world.cameras.push_back(std::move(pass));
  }
  return world;
}

namespace {

// Brightness and alpha have separate factors, so a pressed control can darken without fading.
Color Tint(const Color& c, float rgb, float alpha) {
  return {c.r * rgb, c.g * rgb, c.b * rgb, c.a * alpha};
}

// The order is bottom-left, top-left, top-right, bottom-right, and the code below relies on it.
std::array<Vector2, 4> Corners(const RectTransform& rect) {
  const auto w = rect.GetWorldCorners();
  return {Vector2(w[0]), Vector2(w[1]), Vector2(w[2]), Vector2(w[3])};
}

// The part of a rectangle from `from` to `to` (0..1) along its width or height.
std::array<Vector2, 4> Part(const std::array<Vector2, 4>& c, float from, float to, bool vertical) {
  // Interpolates along the edges and returns the corners in the same order, so a part can be cut
  // again and a turned rectangle works too. For a 200 pixel wide bar, 0 to 0.25 across gives its
  // left 50 pixels.
  auto lerp = [](Vector2 a, Vector2 b, float f) { return a + (b - a) * f; };
  if (vertical) {  // bottom-left -> top-left is the way up
    return {lerp(c[0], c[1], from), lerp(c[0], c[1], to), lerp(c[3], c[2], to),
            lerp(c[3], c[2], from)};
  }
  return {lerp(c[0], c[3], from), lerp(c[1], c[2], from), lerp(c[1], c[2], to),
          lerp(c[0], c[3], to)};
}

void AddQuad(std::vector<UiItem>& items, const std::array<Vector2, 4>& corners, const Color& color,
             const std::string& source) {
  if (color.a <= 0.0f) return;
  UiItem item;
  item.corners = corners;
  item.color = color;
  item.source = source;
  items.push_back(std::move(item));
}

void AddGraphic(std::vector<UiItem>& items, Graphic& g) {
  GameObject* go = g.gameObject();
  RectTransform* rect = g.rectTransform();
  if (!rect) return;
  const auto corners = Corners(*rect);
  Color color = g.color();
  // The default colour tints of a control whose look this graphic is.
  for (Selectable* s : go->GetComponents<Selectable>()) {
    if (s->targetGraphic() != &g) continue;
    if (!s->interactable()) color = Tint(color, 0.78f, 0.5f);
    else if (s->isPressed()) color = Tint(color, 0.78f, 1.0f);
  }
  if (auto* image = dynamic_cast<Image*>(&g)) {
    if (image->sprite()) {
      const Color& s = image->sprite()->color;
      color = {color.r * s.r, color.g * s.g, color.b * s.b, color.a * s.a};
    }
    if (image->type() == ImageType::kFilled) {
      // Tall bars fill from the bottom, others from the left.
      const float w = glm::distance(corners[0], corners[3]), h = glm::distance(corners[0], corners[1]);
      AddQuad(items, Part(corners, 0.0f, image->fillAmount(), h > w), color, go->name());
    } else {
      AddQuad(items, corners, color, go->name());
    }
  } else if (auto* raw = dynamic_cast<RawImage*>(&g)) {
    // Pictures carry no pixels here: a framed panel with the picture's name shows where it is.
    AddQuad(items, corners, Tint(color, 0.35f, 1.0f), go->name());
    const float inset = 3.0f;
    std::array<Vector2, 4> inner = corners;
    inner[0] += Vector2(inset, inset);
    inner[1] += Vector2(inset, -inset);
    inner[2] += Vector2(-inset, -inset);
    inner[3] += Vector2(-inset, inset);
    AddQuad(items, inner, color, go->name());
    if (raw->texture() && !raw->texture()->name.empty()) {
      UiItem label;
      label.kind = UiItem::Kind::kText;
      label.corners = corners;
      label.color = {0.1f, 0.1f, 0.1f, color.a};
      label.text = raw->texture()->name;
      label.pixelSize = std::clamp(glm::distance(corners[0], corners[1]) * 0.2f, 10.0f, 28.0f);
      label.alignment = TextAnchor::kMiddleCenter;
      label.source = go->name();
      items.push_back(std::move(label));
    }
  } else if (auto* text = dynamic_cast<Text*>(&g)) {
    if (text->text().empty() || color.a <= 0.0f) return;
    UiItem item;
    item.kind = UiItem::Kind::kText;
    item.corners = corners;
    item.color = color;
    item.text = text->text();
    item.pixelSize = TextPixelSize(*text);
    item.alignment = text->alignment();
    item.source = go->name();
    items.push_back(std::move(item));
  }
}

// Paints the bar and handle from the slider's value. The slider's object must have a
// RectTransform, as the pointer is used unchecked.
void AddSlider(std::vector<UiItem>& items, const Slider& slider) {
  RectTransform* rect = RectTransform::Of(slider.gameObject());
  const auto corners = Corners(*rect);
  const float v = slider.normalizedValue();
  const bool vertical = slider.direction() == SliderDirection::kBottomToTop ||
                        slider.direction() == SliderDirection::kTopToBottom;
  const bool reversed = slider.direction() == SliderDirection::kRightToLeft ||
                        slider.direction() == SliderDirection::kTopToBottom;
  const float alpha = slider.interactable() ? 0.9f : 0.45f;
  // A reversed slider fills from the far end: at value 0.25 the bar covers 0.75 to 1 and the
  // handle sits at 0.75.
  const float from = reversed ? 1.0f - v : 0.0f, to = reversed ? 1.0f : v;
  AddQuad(items, Part(corners, from, to, vertical), {0.95f, 0.75f, 0.2f, alpha},
          slider.gameObject()->name());
  const float at = reversed ? 1.0f - v : v;
  // The handle spans 4 percent of the track and is cut off at the ends, so at value 0 it covers 0
  // to 0.02.
  AddQuad(items, Part(corners, std::max(0.0f, at - 0.02f), std::min(1.0f, at + 0.02f), vertical),
          {1.0f, 1.0f, 1.0f, alpha}, slider.gameObject()->name());
}

void Walk(std::vector<UiItem>& items, GameObject& go) {
  if (!go.activeInHierarchy() || ScaledToNothing(go)) return;
  if (auto* sub = go.GetComponent<Canvas>(); sub && !sub->enabled()) return;
  for (Graphic* g : go.GetComponents<Graphic>()) {
    if (g->enabled()) AddGraphic(items, *g);
  }
  if (auto* slider = go.GetComponent<Slider>(); slider && slider->enabled()) {
    AddSlider(items, *slider);
  }
  for (Transform* child : go.transform().children()) Walk(items, *child->gameObject());
}

// What the components' interface pass recorded, over the canvases. The record measures from
// the top-left corner, the draw list from the bottom-left.
void AddGuiRecord(std::vector<UiItem>& items) {
  const float viewHeight = static_cast<float>(ViewSize::height());
  for (const GuiCommand& command : Gui::Commands()) {
    const Rect& r = command.rect;
    const float left = r.x, right = r.x + r.width;
    // In a view 720 high, a rectangle at y 10 with height 30 gets its top at 710 and its bottom at
    // 680.
    const float top = viewHeight - r.y, bottom = viewHeight - (r.y + r.height);
    const std::array<Vector2, 4> corners{Vector2{left, bottom}, Vector2{left, top},
                                         Vector2{right, top}, Vector2{right, bottom}};
    if (command.kind == GuiCommand::Kind::kBox) {
      AddQuad(items, corners, command.color, "Gui");
      continue;
    }
    UiItem item;
    item.kind = UiItem::Kind::kText;
    item.corners = corners;
    item.color = command.color;
    item.text = command.text;
    item.pixelSize = static_cast<float>(command.fontSize);
    item.alignment = TextAnchor::kUpperLeft;
    item.source = "Gui";
    items.push_back(std::move(item));
  }
}

}  // namespace

std::vector<UiItem> BuildInterface() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::all()) {
    // Nested canvases are reached by Walk from their root; starting from them as well would add
    // their items twice.
    if (c->isRootCanvas() && c->enabled() && c->gameObject() &&
        c->gameObject()->activeInHierarchy()) {
      roots.push_back(c);
    }
  }
  // Canvases with the same sorting order keep their order from Canvas::all.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder() < b->sortingOrder();
  });
  std::vector<UiItem> items;
  for (Canvas* c : roots) Walk(items, *c->gameObject());
  AddGuiRecord(items);
  return items;
}

bool HintsWanted() {
  return Engine::HasCurrent() && SceneManager::GetActiveScene().name == scenes::kIngame1 &&
         battle::UIcontrol::Obj && battle::UIcontrol::Levelselected == 1 &&
         !player::Hudpages::PageOpen() && !menus::Settingsmenu::IsOpen();
}

void AppendHints(std::vector<UiItem>& items, int viewWidth, int viewHeight) {
  std::string text;
  int lines = 0;
  for (const Binding& b : Bindings()) {
    const std::string hint = HintOf(b);
    if (hint.empty()) continue;
    text += fmt::format("{}\n", hint);
    ++lines;
  }
  // The left edge under the kill and enemy counts (down to 100 from the top), above the move
  // stick (its top 300 up at the reference size) or, in the left-handed layout, above the
  // buttons and their counts (360 up), scaled as the canvases are: the other controls, the map
  // and the pause button stay clear at any window shape.
  const float w = static_cast<float>(viewWidth), h = static_cast<float>(viewHeight);
  const float scale = std::sqrt((w / kReferenceResolution.x) * (h / kReferenceResolution.y));
  const float size = std::max(kMinimumTextPixels, kMinimumTextPixels * scale);  // grows with the window
  const float height = static_cast<float>(lines) * size * 1.17f + 14.0f;  // the font's line skip is 1.16 of its size
  const bool mirrored = menus::GameSettings::Current().leftHanded;
  const float width = std::max(210.0f, 230.0f * scale);
  const float left = 10.0f * scale, right = left + width;
  const float lowest = (mirrored ? 365.0f : 310.0f) * scale, highest = h - 110.0f * scale;
  const float top = highest;
  const float bottom = top - height;
  if (bottom < lowest) return;  // a window too low for the panel: no hints rather than over a control
  const std::array<Vector2, 4> panel{Vector2{left, bottom}, Vector2{left, top}, Vector2{right, top},
                                     Vector2{right, bottom}};
  AddQuad(items, panel, {0.0f, 0.0f, 0.0f, 0.4f}, kHintsSource);
  UiItem item;
  item.kind = UiItem::Kind::kText;
  item.corners = {panel[0] + Vector2(8, 7), panel[1] + Vector2(8, -7), panel[2] + Vector2(-8, -7),
                  panel[3] + Vector2(-8, 7)};
  item.color = {1.0f, 1.0f, 1.0f, 0.95f};
  item.text = text;
  item.pixelSize = size;
  item.alignment = TextAnchor::kUpperLeft;
  item.source = kHintsSource;
  items.push_back(std::move(item));
}

float TextPixelSize(const Text& text) {
  const RectTransform* rect = text.rectTransform();
  const auto corners = rect->GetWorldCorners();
  const float rectHeight = rect->rect().height;
  const float scale = rectHeight > 0.0f ? glm::distance(corners[0], corners[1]) / rectHeight : 1.0f;
  return std::max(kMinimumTextPixels, static_cast<float>(text.fontSize()) * scale);
}

bool ScaledToNothing(const GameObject& go) {
  const Vector3& scale = go.transform().localScale();
  return scale.x == 0.0f || scale.y == 0.0f;
}

bool ScaleCanvasesToWindow() {
  bool changed = false;
  for (Canvas* canvas : Canvas::all()) {
    if (!canvas->IsAlive() || !canvas->gameObject() || !canvas->isRootCanvas()) continue;
    if (canvas->referenceResolution() != Vector2(0.0f)) continue;  // it chose its own
    canvas->SetReferenceResolution(kReferenceResolution);
    canvas->SetMatchWidthOrHeight(0.5f);
    changed = true;
  }
  if (changed) Canvas::ForceUpdateCanvases();
  return changed;
}

}  // namespace desktop
