#include "desktop/figures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_health.h"
#include "platform/squadai/ai_target.h"

namespace desktop {

using namespace platform;

namespace {

enum class Part { kLegs, kTorso, kHead, kWhole };
enum class Pose { kStand, kDead, kFly, kCanopy };

struct Look {
  Pose pose = Pose::kStand;
  Color uniform{0.35f, 0.4f, 0.3f, 1.0f};
  Color team{0.95f, 0.75f, 0.2f, 1.0f};  // the player's own: a yellow band
  float speed = 0.0f;                    // metres per second
  bool aim = false;
  float phase = 0.0f;  // radians into the walk cycle
};

const Color kSkin{0.8f, 0.65f, 0.5f, 1.0f};
const Color kBoots{0.12f, 0.1f, 0.08f, 1.0f};

Color Shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

bool PartOf(const GameObject& go, Part& part) {
  const std::string& name = go.name();
  if (name == "Skydivermodel") part = Part::kWhole;
  else if (name == "Hips" || name == "Pelvis") part = Part::kLegs;
  else if (name == "Spine" || name == "Chest") part = Part::kTorso;
  else if (name == "NeckHead" || name == "Head") part = Part::kHead;
  else return false;
  return true;
}

GameObject* Owner(const GameObject& go) {
  Transform* parent = go.transform().parent();
  return parent ? parent->gameObject() : nullptr;
}

// An open canopy: the object named "parachute" or "Parachute" under the figure, grown to size.
bool CanopyOpen(const GameObject& root) {
  for (Transform* child : root.transform().children()) {
    GameObject* c = child->gameObject();
    if ((c->name() == "Parachute" || c->name() == "parachute") && c->activeInHierarchy()) {
      return child->lossyScale().x > 0.3f;
    }
    if (CanopyOpen(*c)) return true;
  }
  return false;
}

Look LookOf(const GameObject& go, const GameObject& root, const Color& paint) {
  Look look;
  look.uniform = paint;
  const Vector3 at = root.transform().position();
  look.phase = 0.37f * (at.x + at.z);
  if (auto* target = root.GetComponent<AITarget>()) {
    if (target->teamNumber == 1) look.team = {0.8f, 0.18f, 0.12f, 1.0f};
    else if (target->teamNumber == 2) look.team = {0.15f, 0.35f, 0.85f, 1.0f};
  }
  const Animator* animator = root.GetComponent<Animator>();
  if (auto* health = root.GetComponent<AIHealth>()) {
    look.pose = health->health <= 0.0f ? Pose::kDead : Pose::kStand;
    if (animator) {
      look.speed = animator->GetFloat("Speed");
      look.aim = animator->GetBool("Aim");
    }
  } else if (CanopyOpen(root)) {
    look.pose = Pose::kCanopy;
  } else if (go.name() == "Skydivermodel") {
    look.pose = animator && animator->GetBool("Fly") ? Pose::kFly : Pose::kStand;
  } else {
    look.pose = Pose::kFly;  // a bot falling from the helicopter
  }
  look.phase += Time::time() * std::min(look.speed, 6.0f) * 2.2f;
  return look;
}

void Box(std::vector<FigureShape>& out, const Matrix4& frame, Vector3 at, Vector3 size,
         const Color& color, Shape shape = Shape::kCube) {
  out.push_back({shape, glm::scale(glm::translate(frame, at), size), color});
}

// A limb hanging from `pivot` along the frame's -y, turned by `turn`: `length` long.
Matrix4 Limb(const Matrix4& frame, Vector3 pivot, const Matrix4& turn) {
  return glm::translate(frame, pivot) * turn;
}

Matrix4 Pitch(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(-degrees), {1, 0, 0}); }
Matrix4 Roll(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(degrees), {0, 0, 1}); }
Matrix4 Yaw(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(degrees), {0, 1, 0}); }

// Hips frame: centre of a box 1 m tall whose bottom is the soles.
void Legs(std::vector<FigureShape>& out, const Matrix4& frame, const Look& look) {
  Box(out, frame, {0, 0.44f, 0}, {0.4f, 0.16f, 0.26f}, Shade(look.uniform, 0.6f));  // belt
  const float stride = std::min(look.speed / 3.0f, 1.0f) * 32.0f * std::sin(look.phase);
  for (int side : {-1, 1}) {
    Matrix4 turn(1.0f);
    switch (look.pose) {
      case Pose::kStand: turn = Pitch(stride * static_cast<float>(side)); break;
      case Pose::kDead: turn = Roll(8.0f * static_cast<float>(side)); break;
      case Pose::kFly: turn = Roll(14.0f * static_cast<float>(side)) * Pitch(-25.0f); break;
      case Pose::kCanopy: turn = Roll(4.0f * static_cast<float>(side)) * Pitch(12.0f); break;
    }
    const Matrix4 leg = Limb(frame, {0.11f * static_cast<float>(side), 0.42f, 0}, turn);
    Box(out, leg, {0, -0.42f, 0}, {0.17f, 0.84f, 0.2f}, Shade(look.uniform, 0.85f));
    Box(out, leg, {0, -0.88f, 0.04f}, {0.18f, 0.1f, 0.3f}, kBoots);
  }
}

// Chest frame: centre of a box 0.55 m tall from the waist to the shoulders.
void Torso(std::vector<FigureShape>& out, const Matrix4& frame, const Look& look) {
  Box(out, frame, {0, 0, 0}, {0.42f, 0.55f, 0.24f}, look.uniform);
  Box(out, frame, {0, -0.02f, 0}, {0.45f, 0.36f, 0.28f}, Shade(look.uniform, 0.7f));  // vest
  Box(out, frame, {0, 0.0f, -0.17f}, {0.32f, 0.38f, 0.12f}, Shade(look.uniform, 0.55f));  // pack
  for (int side : {-1, 1}) {
    const float s = static_cast<float>(side);
    Matrix4 upper(1.0f), lower(1.0f);
    switch (look.pose) {
      case Pose::kStand:
        // Both hands on the gun before the right shoulder; higher when aiming.
        if (side > 0) {
          upper = Yaw(-10.0f) * Pitch(look.aim ? 60.0f : 30.0f);
          lower = Pitch(look.aim ? 40.0f : 60.0f);
        } else {
          upper = Yaw(30.0f) * Pitch(look.aim ? 70.0f : 45.0f);
          lower = Yaw(20.0f) * Pitch(look.aim ? 25.0f : 45.0f);
        }
        break;
      case Pose::kDead:
        upper = Roll(20.0f * s);
        lower = Pitch(10.0f);
        break;
      case Pose::kFly:
        upper = Roll(95.0f * s);
        lower = Roll(45.0f * s);
        break;
      case Pose::kCanopy:
        upper = Roll(150.0f * s);
        lower = Roll(15.0f * s);
        break;
    }
    const Matrix4 shoulder = Limb(frame, {0.27f * s, 0.2f, 0}, upper);
    Box(out, shoulder, {0, -0.15f, 0}, {0.12f, 0.32f, 0.12f}, look.uniform);
    Box(out, shoulder, {0, -0.08f, 0}, {0.13f, 0.07f, 0.13f}, look.team);  // armband
    const Matrix4 elbow = glm::translate(shoulder, {0, -0.3f, 0}) * lower;
    Box(out, elbow, {0, -0.14f, 0}, {0.11f, 0.28f, 0.11f}, Shade(look.uniform, 0.9f));
    Box(out, elbow, {0, -0.31f, 0}, {0.1f, 0.1f, 0.1f}, kSkin, Shape::kBall);  // hand
  }
}

// Head frame: centre of the head.
void Head(std::vector<FigureShape>& out, const Matrix4& frame, const Look& look) {
  Box(out, frame, {0, 0, 0.01f}, {0.22f, 0.26f, 0.24f}, kSkin, Shape::kBall);
  Box(out, frame, {0, 0.06f, -0.01f}, {0.3f, 0.2f, 0.32f}, Shade(look.team, 0.55f), Shape::kBall);
  Box(out, frame, {0, -0.16f, 0}, {0.1f, 0.1f, 0.1f}, kSkin);  // neck
}

// A soft dark disc on the ground under a standing or fallen soldier.
void Blob(std::vector<FigureShape>& out, const GameObject& hips, const GameObject& root) {
  const Vector3 centre = hips.transform().position();
  const float ground = root.transform().position().y;
  const float height = std::clamp(centre.y - ground, 0.0f, 3.0f);
  const float width = 0.9f + 0.3f * (1.0f - std::min(height, 1.0f));
  const Matrix4 m = glm::scale(glm::translate(Matrix4(1.0f), {centre.x, ground + 0.03f, centre.z}),
                               {width, 0.02f, width});
  out.push_back({Shape::kCylinder, m, {0.0f, 0.0f, 0.0f, 0.35f}});
}

// A shadow cast from the air on the ground below `centre`: `width` wide (`length` along the
// frame's heading), fading out by `fadeHeight` metres up; nothing higher.
void AirShadow(std::vector<FigureShape>& out, const Vector3& centre, const Vector3& heading,
               float width, float length, float fadeHeight, GroundHeight ground) {
  const float floor = ground(centre.x, centre.z);
  const float height = centre.y - floor;
  if (height < 0.0f || height > fadeHeight) return;
  const float alpha = 0.35f * (1.0f - height / fadeHeight);
  if (alpha < 0.02f) return;
  Vector3 along{heading.x, 0.0f, heading.z};
  along = glm::length(along) > 1e-3f ? glm::normalize(along) : Vector3(0, 0, 1);
  const float spread = 1.0f + height / fadeHeight * 0.5f;  // the light's edge blurs with height
  Matrix4 m(1.0f);
  m[0] = Vector4(Vector3(along.z, 0.0f, -along.x) * width * spread, 0.0f);
  m[1] = Vector4(0.0f, 0.02f, 0.0f, 0.0f);
  m[2] = Vector4(along * length * spread, 0.0f);
  m[3] = Vector4(centre.x, floor + 0.05f, centre.z, 1.0f);
  out.push_back({Shape::kCylinder, m, {0.0f, 0.0f, 0.0f, alpha}});
}

}  // namespace

bool IsFigurePart(const GameObject& go) {
  Part part;
  if (!PartOf(go, part)) return false;
  const GameObject* owner = Owner(go);
  return owner && owner->GetComponent<Animator>();
}

void AppendFigure(const GameObject& go, std::vector<FigureShape>& out, GroundHeight ground) {
  Part part;
  if (!PartOf(go, part)) return;
  GameObject* root = Owner(go);
  if (!root) return;
  const Renderer* renderer = go.GetComponent<Renderer>();
  const Color paint = renderer && renderer->sharedMaterial() && part != Part::kHead
                          ? renderer->sharedMaterial()->color
                          : Color{0.35f, 0.4f, 0.3f, 1.0f};
  Look look = LookOf(go, *root, paint);
  const Matrix4 frame = go.transform().localToWorldMatrix();
  switch (part) {
    case Part::kLegs:
      Legs(out, frame, look);
      if (root->GetComponent<AIHealth>()) {
        Blob(out, go, *root);
      } else if (ground) {
        AirShadow(out, Vector3(frame[3]), Vector3(frame[2]), 0.9f, 0.9f, 60.0f, ground);
      }
      break;
    case Part::kTorso: Torso(out, frame, look); break;
    case Part::kHead: {
      // The head's own paint is skin; the helmet takes the squad's colour.
      Head(out, frame, look);
      break;
    }
    case Part::kWhole: {
      // The diver's model is a 1.8 m capsule about his centre; belly down in the dive.
      const Matrix4 body = look.pose == Pose::kFly ? frame * Pitch(80.0f) : frame;
      Legs(out, glm::translate(body, {0, -0.4f, 0}), look);
      Torso(out, glm::translate(body, {0, 0.38f, 0}), look);
      Head(out, glm::translate(body, {0, 0.8f, 0}), look);
      if (ground && (look.pose == Pose::kFly || look.pose == Pose::kCanopy)) {
        // Belly down he is long along his heading; under the canopy a round blot.
        const bool flat = look.pose == Pose::kFly;
        AirShadow(out, Vector3(frame[3]), Vector3(frame[2]), 0.9f, flat ? 1.8f : 0.9f, 60.0f,
                  ground);
      }
      break;
    }
  }
}

void AppendPlayerFigure(const Matrix4& body, float speed, bool aim, std::vector<FigureShape>& out) {
  Look look;  // the player's own colours
  look.speed = speed;
  look.aim = aim;
  const Vector3 at(body[3]);
  look.phase = 0.37f * (at.x + at.z) + Time::time() * std::min(speed, 6.0f) * 2.2f;
  Legs(out, glm::translate(body, {0, -0.4f, 0}), look);
  Torso(out, glm::translate(body, {0, 0.38f, 0}), look);
  Head(out, glm::translate(body, {0, 0.8f, 0}), look);
  const Matrix4 m = glm::scale(glm::translate(Matrix4(1.0f), at + Vector3(0, -0.87f, 0)),
                               {1.1f, 0.02f, 1.1f});
  out.push_back({Shape::kCylinder, m, {0.0f, 0.0f, 0.0f, 0.35f}});
}

bool IsHelicopter(const GameObject& go) {
  return go.name() == "Chopper" && go.GetComponent<Renderer>() != nullptr;
}

void AppendHelicopter(const GameObject& go, const Color& paint, std::vector<FigureShape>& out,
                      GroundHeight ground) {
  const Matrix4 frame = go.transform().localToWorldMatrix();
  if (ground) AirShadow(out, Vector3(frame[3]), Vector3(frame[2]), 3.5f, 11.0f, 120.0f, ground);
  const Color dark = Shade(paint, 0.55f), metal{0.2f, 0.2f, 0.22f, 1.0f};
  const Color glass{0.45f, 0.6f, 0.7f, 1.0f};
  // Cabin and nose. The cabin is open at the door side, so from the door the ground shows.
  Box(out, frame, {0, 0, 1.0f}, {2.8f, 2.6f, 7.0f}, paint, Shape::kSphere);
  Box(out, frame, {0, 0.35f, 4.0f}, {2.0f, 1.4f, 1.6f}, glass, Shape::kSphere);  // windscreen
  // The doorway: dark from outside, a single face so an eye inside the cabin sees out of it.
  out.push_back({Shape::kPlane, glm::scale(glm::translate(frame, {1.42f, -0.1f, 1.0f}) * Roll(-90.0f),
                                           {1.5f, 1.0f, 1.9f}),
                 {0.05f, 0.05f, 0.05f, 1.0f}});
  Box(out, frame, {1.45f, -0.1f, -0.6f}, {0.12f, 1.6f, 1.4f}, dark);  // the slid-back door
  // Tail boom, fin and tail rotor.
  const Matrix4 boom = glm::translate(frame, {0, 0.55f, -5.5f}) * Pitch(90.0f);
  Box(out, boom, {0, 0, 0}, {0.55f, 7.0f, 0.55f}, paint, Shape::kCylinder);
  Box(out, frame, {0, 1.4f, -8.8f}, {0.12f, 1.8f, 1.0f}, dark);
  const float t = Time::time();
  const Matrix4 tail = glm::translate(frame, {0.25f, 1.6f, -8.9f}) *
                       glm::rotate(Matrix4(1.0f), t * 40.0f, Vector3(1, 0, 0));
  Box(out, tail, {0, 0, 0}, {0.04f, 1.8f, 0.14f}, metal);
  // Skids on struts.
  for (int side : {-1, 1}) {
    const float x = 1.1f * static_cast<float>(side);
    const Matrix4 skid = glm::translate(frame, {x, -1.75f, 0.8f}) * Pitch(90.0f);
    Box(out, skid, {0, 0, 0}, {0.12f, 5.0f, 0.12f}, metal, Shape::kCylinder);
    for (float z : {-0.6f, 2.2f}) Box(out, frame, {x * 0.85f, -1.35f, z}, {0.08f, 0.8f, 0.08f}, metal);
  }
  // Mast and the main rotor: four blades, turning about five times a second.
  Box(out, frame, {0, 1.55f, 0.8f}, {0.3f, 0.6f, 0.3f}, metal, Shape::kCylinder);
  const Matrix4 hub = glm::translate(frame, {0, 1.9f, 0.8f}) *
                      glm::rotate(Matrix4(1.0f), t * 31.0f, Vector3(0, 1, 0));
  for (int blade = 0; blade < 2; ++blade) {
    const Matrix4 b = hub * Yaw(90.0f * static_cast<float>(blade));
    Box(out, b, {0, 0, 0}, {11.0f, 0.06f, 0.35f}, metal);
  }
}

bool IsCanopy(const GameObject& go) {
  return (go.name() == "Parachute" || go.name() == "parachute") && go.transform().parent();
}

namespace {

// A thin bar from `a` to `b` (world points).
void Line(std::vector<FigureShape>& out, Vector3 a, Vector3 b, float thickness, const Color& color) {
  const Vector3 along = b - a;
  const float length = glm::length(along);
  if (length < 1e-4f) return;
  const Vector3 y = along / length;
  const Vector3 x = glm::normalize(glm::cross(std::fabs(y.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), y));
  const Vector3 z = glm::cross(x, y);
  Matrix4 m(1.0f);
  m[0] = Vector4(x * thickness, 0.0f);
  m[1] = Vector4(y * length, 0.0f);
  m[2] = Vector4(z * thickness, 0.0f);
  m[3] = Vector4((a + b) * 0.5f, 1.0f);
  out.push_back({Shape::kCube, m, color});
}

}  // namespace

void AppendCanopy(const GameObject& go, const Vector3& size, const Color& paint,
                  std::vector<FigureShape>& out) {
  const Transform& t = go.transform();
  if (t.lossyScale().x < 0.05f) return;
  const Matrix4 frame = t.localToWorldMatrix();
  const Color light{std::min(1.0f, paint.r * 1.35f + 0.1f), std::min(1.0f, paint.g * 1.35f + 0.1f),
                    std::min(1.0f, paint.b * 1.35f + 0.1f), 1.0f};
  constexpr int kCells = 7;
  constexpr float kArc = 80.0f;  // degrees from one wing tip to the other
  const float radius = size.x * 0.5f / std::sin(glm::radians(kArc * 0.5f));
  const float cellWidth = 2.0f * radius * std::sin(glm::radians(kArc / kCells * 0.5f)) * 1.04f;
  const float thickness = std::max(0.2f, size.y * 0.3f);
  // The risers meet the harness at the jumper's shoulders, in the canopy's parent's space.
  const Matrix4 parent = t.parent()->localToWorldMatrix();
  const float shoulders = go.name() == "Parachute" ? 0.55f : 0.95f;
  const Vector3 harness[2] = {Vector3(parent * Vector4(-0.22f, shoulders, 0.0f, 1.0f)),
                              Vector3(parent * Vector4(0.22f, shoulders, 0.0f, 1.0f))};
  const Vector3 confluence[2] = {Vector3(parent * Vector4(-0.25f, shoulders + 0.8f, 0.0f, 1.0f)),
                                 Vector3(parent * Vector4(0.25f, shoulders + 0.8f, 0.0f, 1.0f))};
  const Color lineColor{0.85f, 0.85f, 0.8f, 1.0f}, strap{0.15f, 0.15f, 0.12f, 1.0f};
  for (int c = 0; c < kCells; ++c) {
    const float angle = -kArc * 0.5f + kArc * (static_cast<float>(c) + 0.5f) / kCells;
    const float a = glm::radians(angle);
    const Vector3 centre{radius * std::sin(a), radius * (std::cos(a) - 1.0f), 0.0f};
    const Matrix4 cell = glm::translate(frame, centre) * Roll(-angle);
    Box(out, cell, {0, 0, 0}, {cellWidth, thickness, size.z}, c % 2 == 0 ? paint : light);
    // Lines from the cell's lower front and back edges, on the seams between cells.
    const int side = angle < 0.0f ? 0 : 1;
    for (float edge : {-0.45f, 0.45f}) {
      const Vector3 from(cell * Vector4(0.0f, -thickness * 0.5f, edge * size.z, 1.0f));
      Line(out, from, confluence[side], 0.015f, lineColor);
    }
  }
  for (int side = 0; side < 2; ++side) Line(out, confluence[side], harness[side], 0.05f, strap);
}

namespace {

// A small number in [0, 1) that stays the same for an effect while it lives where it is, so its
// puffs keep their places from frame to frame and two hits side by side differ.
float Scatter(const Vector3& at, int k) {
  const float v =
      std::sin(at.x * 12.9898f + at.y * 78.233f + at.z * 37.719f + 19.19f * static_cast<float>(k)) *
      43758.5453f;
  return v - std::floor(v);
}

// Two unit vectors across `normal`.
void Across(const Vector3& normal, Vector3& u, Vector3& v) {
  u = glm::normalize(
      glm::cross(std::fabs(normal.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), normal));
  v = glm::cross(normal, u);
}

void Ball(std::vector<FigureShape>& out, const Vector3& at, float diameter, const Color& color) {
  out.push_back(
      {Shape::kBall, glm::scale(glm::translate(Matrix4(1.0f), at), Vector3(diameter)), color});
}

// What a hit leaves where it struck: the game places these with the surface's normal along the
// object's +z (a bot's shot) or +y (the player's shot).
bool AppendHitEffect(const GameObject& go, const Matrix4& frame, const Vector3& size,
                     const Color& paint, std::vector<FigureShape>& out) {
  const std::string& name = go.name();
  const Vector3 at(frame[3]);
  const bool normalOnZ = name == "Bullethit" || name == "Armourhit";
  const Vector3 normal = glm::normalize(Vector3(normalOnZ ? frame[2] : frame[1]));
  Vector3 u, v;
  Across(normal, u, v);
  if (name == "Bullethit" || name == "Impactdust" || name == "Dust") {
    // A puff of dust thrown off the surface, with chips of it flying out.
    const float s = name == "Dust" ? 1.6f : 1.0f;
    const Color dust{paint.r, paint.g, paint.b, std::min(paint.a, 0.75f)};
    const Color dark{paint.r * 0.75f, paint.g * 0.75f, paint.b * 0.75f, std::min(paint.a, 0.85f)};
    for (int k = 0; k < 5; ++k) {
      const float out1 = 0.12f * Scatter(at, k) * s,
                  up = (0.08f + 0.09f * static_cast<float>(k)) * s;
      const float a = 6.2832f * Scatter(at, k + 7);
      const Vector3 p = at + normal * up + (u * std::cos(a) + v * std::sin(a)) * out1;
      Ball(out, p, (0.14f + 0.06f * static_cast<float>(k)) * s, k % 2 == 0 ? dust : dark);
    }
    for (int k = 0; k < 4; ++k) {
      const float a = 6.2832f * (static_cast<float>(k) + Scatter(at, k + 3)) / 4.0f;
      const Vector3 dir =
          glm::normalize(normal * 0.8f + (u * std::cos(a) + v * std::sin(a)) * 0.6f);
      Box(out, glm::translate(Matrix4(1.0f), at + dir * 0.3f * s), {0, 0, 0}, Vector3(0.035f * s),
          {0.3f, 0.27f, 0.22f, 1.0f});
    }
    return true;
  }
  if (name == "Armourhit") {
    // Sparks off a bot's armour: a white-hot core and bright streaks fanned out of the surface.
    Ball(out, at + normal * 0.04f, 0.12f, {1.0f, 1.0f, 0.9f, 1.0f});
    for (int k = 0; k < 7; ++k) {
      const float a = 6.2832f * (static_cast<float>(k) + 0.5f * Scatter(at, k)) / 7.0f;
      const Vector3 dir = glm::normalize(normal * (0.5f + 0.6f * Scatter(at, k + 11)) +
                                         u * std::cos(a) + v * std::sin(a));
      const float length = 0.18f + 0.25f * Scatter(at, k + 5);
      Line(out, at + dir * 0.05f, at + dir * (0.05f + length), 0.02f, {1.0f, 0.82f, 0.35f, 1.0f});
    }
    return true;
  }
  if (name == "Blood") {
    // A spray of red out of the wound.
    for (int k = 0; k < 5; ++k) {
      const float a = 6.2832f * Scatter(at, k);
      const Vector3 p = at + normal * (0.05f + 0.07f * static_cast<float>(k)) +
                        (u * std::cos(a) + v * std::sin(a)) * 0.08f * Scatter(at, k + 9);
      Ball(out, p, 0.16f - 0.02f * static_cast<float>(k), {paint.r, paint.g, paint.b, 1.0f});
    }
    return true;
  }
  if (name == "Bullethole") {
    // A dark mark flat on the surface, a little off it so it never sinks in.
    Matrix4 m(1.0f);
    m[0] = Vector4(u * 0.09f, 0.0f);
    m[1] = Vector4(normal * 0.006f, 0.0f);
    m[2] = Vector4(v * 0.09f, 0.0f);
    m[3] = Vector4(at + normal * 0.004f, 1.0f);
    out.push_back({Shape::kCylinder, m, {0.06f, 0.06f, 0.06f, 1.0f}});
    return true;
  }
  if (name == "Shell") {
    // A spent case, drawn larger than life so it shows as it tumbles away from the gun.
    Box(out, frame, {0, 0, 0}, {0.03f, 0.075f, 0.03f}, {0.85f, 0.68f, 0.25f, 1.0f},
        Shape::kCylinder);
    Box(out, frame, {0, -0.04f, 0}, {0.034f, 0.01f, 0.034f}, {0.6f, 0.45f, 0.15f, 1.0f},
        Shape::kCylinder);
    return true;
  }
  if (name == "Finalbulletmodel") {
    // The final-kill bullet as its camera follows it: a brass case, a copper nose and the air's
    // wake streaming behind (its flight is +z).
    const float d = std::max(size.x, 0.03f);
    const Matrix4 along = frame * Pitch(90.0f);  // the cylinder's y onto the flight
    Box(out, along, {0, 0, 0}, {d, 0.07f, d}, {0.85f, 0.68f, 0.25f, 1.0f}, Shape::kCylinder);
    Box(out, frame, {0, 0, 0.045f}, {d * 0.95f, d * 0.95f, 0.06f}, {0.75f, 0.42f, 0.22f, 1.0f},
        Shape::kBall);
    Box(out, along, {0, -0.036f, 0}, {d * 1.05f, 0.006f, d * 1.05f}, {0.6f, 0.45f, 0.15f, 1.0f},
        Shape::kCylinder);
    for (int k = 0; k < 3; ++k) {
      const float r = 0.6f + 0.4f * static_cast<float>(k);
      Box(out, frame, {0, 0, -0.25f - 0.45f * static_cast<float>(k)}, {d * r, d * r, 0.5f},
          {0.95f, 0.95f, 1.0f, 0.35f - 0.09f * static_cast<float>(k)}, Shape::kBall);
    }
    return true;
  }
  if (name == "Smoke") {
    const Color smoke{paint.r, paint.g, paint.b, std::min(paint.a, 0.6f)};
    const float r = std::max(size.x, 0.5f);
    for (int k = 0; k < 4; ++k) {
      const float a = 6.2832f * static_cast<float>(k) / 4.0f;
      Ball(out,
           at + Vector3(std::cos(a) * r * 0.35f, r * 0.25f * static_cast<float>(k % 2),
                        std::sin(a) * r * 0.35f),
           r * (0.7f + 0.15f * static_cast<float>(k % 3)), smoke);
    }
    return true;
  }
  return false;
}

}  // namespace

bool AppendEffect(const GameObject& go, const Vector3& size, const Color& paint,
                  std::vector<FigureShape>& out) {
  const Matrix4 frame = go.transform().localToWorldMatrix();
  if (go.GetComponent<AIBullet>()) {
    // The streak runs back from the bullet's head along its flight (+z).
    const Color glow{std::min(1.0f, paint.r + 0.4f), std::min(1.0f, paint.g + 0.4f),
                     std::min(1.0f, paint.b + 0.3f), 1.0f};
    Box(out, frame, {0, 0, -1.5f}, {0.05f, 0.05f, 3.0f}, glow);
    return true;
  }
  if (go.name().find("uzzle") != std::string::npos) {
    const float s = std::max(size.x, 0.12f) * 2.5f;
    const Color flash{1.0f, 0.92f, 0.55f, 1.0f};
    Box(out, frame, {0, 0, 0}, Vector3(s * 0.5f), {1.0f, 1.0f, 0.85f, 1.0f}, Shape::kBall);
    for (float roll : {0.0f, 60.0f, 120.0f}) {
      Box(out, frame * Roll(roll), {0, 0, s * 0.3f}, {s, s * 0.12f, s * 0.8f}, flash);
    }
    return true;
  }
  if (go.CompareTag("Explosion")) {
    const float r = std::max(size.x, 1.0f);
    const Vector3 at(frame[3]);
    const Matrix4 place = glm::translate(Matrix4(1.0f), at);
    Box(out, place, {0, 0, 0}, Vector3(r * 0.45f), {1.0f, 0.95f, 0.7f, 1.0f}, Shape::kBall);
    Box(out, place, {0, 0, 0}, Vector3(r), paint, Shape::kSphere);
    Box(out, place, {0, r * 0.55f, 0}, {r * 1.3f, r * 0.8f, r * 1.3f}, {0.25f, 0.24f, 0.22f, 0.55f},
        Shape::kSphere);
    for (int k = 0; k < 8; ++k) {
      const float a = glm::radians(45.0f * static_cast<float>(k) + 10.0f);
      const float out1 = r * (0.6f + 0.1f * static_cast<float>(k % 3));
      const Vector3 piece{std::cos(a) * out1, r * 0.15f * static_cast<float>(k % 4), std::sin(a) * out1};
      Box(out, place * Yaw(37.0f * static_cast<float>(k)), piece, Vector3(0.12f + 0.04f * static_cast<float>(k % 2)),
          {0.2f, 0.17f, 0.12f, 1.0f});
    }
    return true;
  }
  return AppendHitEffect(go, frame, size, paint, out);
}

}  // namespace desktop

namespace desktop {

namespace {

const Color kTyre{0.08f, 0.08f, 0.09f, 1.0f};
const Color kGlass{0.18f, 0.25f, 0.3f, 1.0f};
const Color kTrim{0.12f, 0.12f, 0.13f, 1.0f};

// A wheel about its object's x axis (the axle), the way the game spins it.
void Wheel(std::vector<FigureShape>& out, const Matrix4& frame, Vector3 at) {
  const Matrix4 axle = glm::translate(frame, at) * Roll(90.0f);
  Box(out, axle, {0, 0, 0}, {0.7f, 0.25f, 0.7f}, kTyre, Shape::kCylinder);
  Box(out, axle, {0, 0, 0}, {0.36f, 0.27f, 0.36f}, {0.6f, 0.6f, 0.62f, 1.0f}, Shape::kCylinder);
}

bool HasWheels(const GameObject& body) {
  for (Transform* child : body.transform().children()) {
    if (child->gameObject()->name().rfind("Wheel_", 0) == 0) return true;
  }
  return false;
}

// A car or van about the centre of its box (`size`, nose +z): body, cabin with its windows,
// bumpers, lamps, and the wheels when the game keeps none of its own under it. `floor` is
// the ground below the centre.
void Vehicle(std::vector<FigureShape>& out, const Matrix4& frame, const Vector3& size,
             const Color& paint, float floor, bool wheels) {
  const float x = size.x, y = size.y, z = size.z;
  const float bottom = -0.5f * y;
  const bool van = y > 1.6f;
  if (van) {
    // The load box runs the length behind a low nose; the windscreen leans over the nose.
    Box(out, frame, {0, 0.02f * y, -0.1f * z}, {x, 0.96f * y, 0.8f * z}, paint);
    Box(out, frame, {0, bottom + 0.25f * y, 0.4f * z}, {x, 0.5f * y, 0.2f * z}, paint);
    Box(out, frame, {0, 0.22f * y, 0.31f * z}, {0.9f * x, 0.34f * y, 0.04f * z}, kGlass);
    Box(out, frame, {0, 0.22f * y, 0.22f * z}, {1.01f * x, 0.3f * y, 0.14f * z},
        kGlass);  // side windows
    Box(out, frame, {0, bottom + 0.2f * y, -0.35f * z}, {1.005f * x, 0.04f * y, 0.25f * z},
        Shade(paint, 0.7f));
  } else {
    // A saloon: the lower body, the cabin set back on it as glass under a painted roof.
    Box(out, frame, {0, bottom + 0.3f * y, 0}, {x, 0.6f * y, z}, paint);
    Box(out, frame, {0, bottom + 0.78f * y, -0.06f * z}, {0.86f * x, 0.36f * y, 0.5f * z}, kGlass);
    Box(out, frame, {0, bottom + 0.97f * y, -0.07f * z}, {0.84f * x, 0.06f * y, 0.42f * z}, paint);
    for (float pillar : {-0.3f, 0.17f}) {
      Box(out, frame, {0, bottom + 0.78f * y, pillar * z}, {0.87f * x, 0.36f * y, 0.04f * z},
          paint);
    }
  }
  for (int end : {-1, 1}) {
    const float e = static_cast<float>(end);
    Box(out, frame, {0, bottom + 0.12f * y, e * 0.5f * z}, {1.02f * x, 0.14f * y, 0.08f},
        kTrim);  // bumper
    const Color lamp = end > 0 ? Color{1.0f, 0.97f, 0.8f, 1.0f} : Color{0.8f, 0.05f, 0.05f, 1.0f};
    for (int side : {-1, 1}) {
      Box(out, frame, {static_cast<float>(side) * 0.36f * x, bottom + 0.32f * y, e * 0.5f * z},
          {0.18f * x, 0.1f * y, 0.05f}, lamp);
    }
  }
  if (!wheels) return;
  const float wx = 0.5f * x, wz = 0.35f * z, wy = floor + 0.35f;
  for (float sx : {-wx, wx}) {
    for (float sz : {-wz, wz}) Wheel(out, frame, {sx, wy, sz});
  }
}

// A traffic light's lamp: pole, dark housing and red, amber and green lamps, the one the light
// shows lit, the others dim.
void TrafficLamp(std::vector<FigureShape>& out, const Matrix4& frame, const Color& shown) {
  Box(out, frame, {0, -1.75f, 0}, {0.14f, 3.5f, 0.14f}, {0.25f, 0.26f, 0.27f, 1.0f},
      Shape::kCylinder);
  Box(out, frame, {0, 0.35f, 0}, {0.42f, 1.25f, 0.36f}, kTrim);
  const bool red = shown.r > 0.7f && shown.g < 0.25f;
  const bool amber = shown.r > 0.7f && shown.g >= 0.25f;
  const bool green = shown.r < 0.5f && shown.g > 0.5f;
  const struct {
    float y;
    Color on;
    bool lit;
  } lamps[] = {{0.75f, {1.0f, 0.12f, 0.08f, 1.0f}, red},
               {0.35f, {1.0f, 0.65f, 0.05f, 1.0f}, amber},
               {-0.05f, {0.15f, 1.0f, 0.3f, 1.0f}, green}};
  for (const auto& l : lamps) {
    const Color c = l.lit ? l.on : Shade(l.on, 0.22f);
    for (float face : {-1.0f, 1.0f}) {  // both ways along the road
      Box(out, frame, {0, l.y, face * 0.18f}, {0.28f, 0.28f, 0.06f}, c, Shape::kBall);
    }
  }
}

// A person of the town: the soldier's figure in everyday clothes, a shirt of the game's colour
// over dark trousers, bare-headed; centred on the 1.8 m capsule the game keeps.
void Civilian(std::vector<FigureShape>& out, const Matrix4& frame, const Color& paint) {
  Look look;
  look.uniform = paint;
  look.team = {0.2f, 0.14f, 0.08f, 1.0f};  // hair
  const Vector3 at(frame[3]);
  look.phase = 0.37f * (at.x + at.z);
  Look trousers = look;
  trousers.uniform = {0.2f, 0.22f, 0.3f, 1.0f};
  Legs(out, glm::translate(frame, {0, -0.4f, 0}), trousers);
  Torso(out, glm::translate(frame, {0, 0.38f, 0}), look);
  Head(out, glm::translate(frame, {0, 0.8f, 0}), look);
}

bool IsTownPerson(const std::string& name) {
  for (const char* prefix : {"Pedestrian_", "Bystander_", "Enemy_"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool AppendStreet(const GameObject& go, const Vector3& size, const Color& paint,
                  std::vector<FigureShape>& out) {
  const std::string& name = go.name();
  const Matrix4 frame = go.transform().localToWorldMatrix();
  if (name == "CarBodyShell" || name == "RealShell") {
    // The shell sits 0.3 m over the body's origin on the road.
    const GameObject* body = Owner(go);
    Vehicle(out, frame, size, paint, -(0.5f * size.y + 0.3f), !body || !HasWheels(*body));
    return true;
  }
  if (name == "MissionCar") {
    Vehicle(out, frame, size, paint, -0.75f, true);
    return true;
  }
  if (name.rfind("Wheel_", 0) == 0) {
    Wheel(out, frame, {0, 0, 0});
    return true;
  }
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "_Lamp") == 0) {
    TrafficLamp(out, frame, paint);
    return true;
  }
  if (name.rfind("Mission_", 0) == 0) {
    // A mission's marker: a bright ring round its disc with a faint film inside, so what lies
    // behind it still shows.
    const float r = 0.5f * std::max(size.x, size.z);
    const Color rim{std::min(1.0f, paint.r + 0.25f), std::min(1.0f, paint.g + 0.25f),
                    std::min(1.0f, paint.b + 0.25f), 1.0f};
    constexpr int kSegments = 16;
    for (int k = 0; k < kSegments; ++k) {
      const float a = 6.2832f * static_cast<float>(k) / kSegments;
      const float b = 6.2832f * static_cast<float>(k + 1) / kSegments;
      const Vector3 p(frame * Vector4(r * std::cos(a), 0.0f, r * std::sin(a), 1.0f));
      const Vector3 q(frame * Vector4(r * std::cos(b), 0.0f, r * std::sin(b), 1.0f));
      Line(out, p, q, 0.12f, rim);
    }
    Box(out, frame, {0, 0, 0}, {2.0f * r, 0.02f, 2.0f * r}, {paint.r, paint.g, paint.b, 0.22f},
        Shape::kCylinder);
    return true;
  }
  if (IsTownPerson(name) && go.GetComponent<Renderer>() &&
      go.GetComponent<Renderer>()->shape() == PrimitiveType::kCapsule) {
    Civilian(out, frame, paint);
    return true;
  }
  return false;
}

}  // namespace desktop
