#include "desktop/figures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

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

enum class Part { kLegs, kTorso, kHead, kGun, kWhole };

const Color kSkin{0.8f, 0.65f, 0.5f, 1.0f};
const Color kBoots{0.12f, 0.1f, 0.08f, 1.0f};
const Color kGunmetal{0.13f, 0.13f, 0.14f, 1.0f};

Color Shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

Matrix4 Pitch(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(-degrees), {1, 0, 0}); }
Matrix4 Roll(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(degrees), {0, 0, 1}); }
Matrix4 Yaw(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(degrees), {0, 1, 0}); }
// Turns about the frame's own axes by `degrees`: RotX(+) tips +y towards +z (leaning forward),
// RotZ(+) tips +y towards -x.
Matrix4 RotX(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(degrees), {1, 0, 0}); }
Matrix4 RotZ(float degrees) { return glm::rotate(Matrix4(1.0f), glm::radians(degrees), {0, 0, 1}); }
Matrix4 Move(Vector3 by) { return glm::translate(Matrix4(1.0f), by); }
// A turn of `degrees` about `axis` through `pivot`.
Matrix4 TurnAbout(Vector3 pivot, Vector3 axis, float degrees) {
  return Move(pivot) * glm::rotate(Matrix4(1.0f), glm::radians(degrees), glm::normalize(axis)) *
         Move(-pivot);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float v) {
  v = Clamp01(v);
  return v * v * (3.0f - 2.0f * v);
}
Vector3 Mix(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }

void Box(std::vector<FigureShape>& out, const Matrix4& frame, Vector3 at, Vector3 size,
         const Color& color, Shape shape = Shape::kCube) {
  out.push_back({shape, glm::scale(glm::translate(frame, at), size), color});
}

// The skeleton's rest: where each hit box's centre sits over the soles of a standing soldier,
// and the lengths of the limbs (metres).
constexpr float kHipsRest = 0.5f, kChestRest = 1.25f, kHeadRest = 1.68f;
constexpr float kPelvisHeight = 0.92f;
constexpr float kThigh = 0.45f, kShin = 0.43f, kUpperArm = 0.32f, kForeArm = 0.32f;
constexpr float kAnkle = 0.05f;  // sole to ankle
const Vector3 kChestOnPelvis{0, kChestRest - kPelvisHeight, 0};
const Vector3 kHeadOnChest{0, kHeadRest - kChestRest, 0};

// A limb's frame from joint `from` to `to`: the limb runs down its -y, its +z turned to `side`.
Matrix4 LimbFrame(Vector3 from, Vector3 to, Vector3 side) {
  Vector3 y = from - to;
  y = glm::length(y) > 1e-5f ? glm::normalize(y) : Vector3(0, 1, 0);
  Vector3 z = side - y * glm::dot(side, y);
  if (glm::length(z) < 1e-4f) z = glm::cross(y, std::fabs(y.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 0, 1));
  z = glm::normalize(z);
  const Vector3 x = glm::cross(y, z);
  Matrix4 m(1.0f);
  m[0] = Vector4(x, 0.0f);
  m[1] = Vector4(y, 0.0f);
  m[2] = Vector4(z, 0.0f);
  m[3] = Vector4(from, 1.0f);
  return m;
}

// A two-part limb from `root` reaching for `target` (out of reach: as far as it goes), its
// middle joint bent towards `hint`. Returns where its end is.
Vector3 Reach(Vector3 root, Vector3 target, Vector3 hint, float upperLength, float lowerLength,
              Matrix4& upper, Matrix4& lower) {
  Vector3 to = target - root;
  float distance = glm::length(to);
  const Vector3 dir = distance > 1e-5f ? to / distance : Vector3(0, -1, 0);
  distance = std::clamp(distance, 0.1f * (upperLength + lowerLength),
                        0.999f * (upperLength + lowerLength));
  const float along =
      (upperLength * upperLength - lowerLength * lowerLength + distance * distance) /
      (2.0f * distance);
  const float out = std::sqrt(std::max(upperLength * upperLength - along * along, 0.0f));
  Vector3 side = hint - dir * glm::dot(hint, dir);
  side = glm::length(side) > 1e-4f ? glm::normalize(side)
                                   : glm::normalize(glm::cross(dir, Vector3(1, 0, 0)) + Vector3(0, 0, 1e-3f));
  const Vector3 joint = root + dir * along + side * out;
  const Vector3 end = root + dir * distance;
  upper = LimbFrame(root, joint, side);
  lower = LimbFrame(joint, end, side);
  return end;
}

}  // namespace

FigurePose PoseFigure(const FigureState& s) {
  FigurePose p;
  const bool dead = s.mode == FigureState::Mode::kDead;
  const bool ragdoll = s.mode == FigureState::Mode::kRagdoll;
  const bool dive = s.mode == FigureState::Mode::kDive;
  const bool canopy = s.mode == FigureState::Mode::kCanopy;
  const bool ground = s.mode == FigureState::Mode::kGround;

  // Where the pelvis sits and how the spine and head bend (degrees), where the soles and hands
  // go (body frame), and the gun's frame on the chest.
  Vector3 pelvis{0, kPelvisHeight, 0};
  float lean = 0.0f, twist = 0.0f, tilt = 0.0f, nod = 0.0f;
  Vector3 foot[2] = {{-0.12f, 0, 0.02f}, {0.12f, 0, 0.02f}};
  Vector3 hand[2];        // filled below; on the chest when `handOnChest`
  bool handOnChest = true;
  Vector3 elbowHint[2] = {{-1, -1, -0.4f}, {1, -1, -0.4f}};
  Vector3 kneeHint{0, 0, 1};
  Matrix4 gunOnChest(1.0f);
  bool gripGun = s.armed;

  // Idle breathing under everything alive.
  const float breath = std::sin(s.clock * 1.7f);
  if (ground) {
    pelvis.y += 0.004f * breath;
    lean += 1.2f * breath;
    nod -= 1.5f * breath;
    // Walk and run: the soles swing along the heading, the swinging one lifted; a run leans in.
    const float walk = Clamp01(s.speed / 1.2f);
    const bool run = s.speed > 3.5f;
    const float stride = (run ? 0.42f : 0.26f) * walk * (s.crouch ? 0.6f : 1.0f);
    const float lift = (run ? 0.22f : 0.1f) * walk;
    for (int side = 0; side < 2; ++side) {
      const float phase = s.phase + (side == 0 ? 0.0f : mathf::kPi);
      foot[side].z += stride * std::sin(phase);
      foot[side].y += lift * std::max(0.0f, std::cos(phase));
    }
    pelvis.y -= (run ? 0.06f : 0.025f) * walk * std::fabs(std::sin(s.phase));
    lean += run ? 8.0f : 3.0f * walk;  // the head stays within its hit box
    if (s.crouch) {
      // Down on the haunches: one sole ahead, one behind, the back bent over.
      pelvis.y -= 0.34f;
      foot[0].z += 0.22f;
      foot[1].z -= 0.18f;
      lean += 14.0f;
    }
  }

  // The gun in both hands: low before the chest, raised to the eye when aiming.
  if (s.aim) {
    // The stock in the shoulder, the sights by the cheek, the muzzle by the point the game's
    // bullets and flashes leave from.
    gunOnChest = Move({0.14f, 0.2f, 0.12f});
  } else {
    gunOnChest = Move({0.12f, -0.1f, 0.16f}) * Yaw(-30.0f) * RotX(22.0f);
  }
  if (s.reload >= 0.0f && s.reload <= 1.0f && ground) {
    // Reloading: the gun lowered and rolled over, the eyes on it.
    gunOnChest = Move({0.06f, 0.0f, 0.2f}) * RotX(28.0f) * RotZ(-35.0f);
    nod += 22.0f;
  }
  // The shot's kick: the gun jumps back and up, the shoulders rock back.
  const float kick = ground && s.sinceShot >= 0.0f ? Clamp01(1.0f - s.sinceShot / 0.15f) : 0.0f;
  gunOnChest = Move({0, 0, -0.07f * kick}) * gunOnChest * RotX(-9.0f * kick);
  lean -= 4.0f * kick;
  // A hit: a flinch away, the head thrown back, that eases off.
  if (ground && s.sinceHit >= 0.0f && s.sinceHit < 0.35f) {
    const float f = std::sin(mathf::kPi * s.sinceHit / 0.35f);
    lean -= 8.0f * f;
    twist += 12.0f * f;
    nod -= 15.0f * f;
    pelvis.y -= 0.03f * f;
  }
  if (gripGun) {
    hand[1] = Vector3(gunOnChest * Vector4(0, -0.03f, 0.0f, 1.0f));  // the grip
    hand[0] = Vector3(gunOnChest * Vector4(0, -0.03f, 0.26f, 1.0f));  // the fore-end
    if (s.reload >= 0.0f && s.reload <= 1.0f && ground) {
      // The free hand goes to the clip, pulls it down and out, then pushes the new one home.
      const Vector3 clip(gunOnChest * Vector4(0, -0.1f, 0.12f, 1.0f));
      const float out = std::sin(mathf::kPi * Clamp01(s.reload));
      hand[0] = clip + Vector3(-0.04f, -0.16f, -0.04f) * out;
    }
  } else {
    // Unarmed arms swing against the legs.
    const float swing = ground ? 0.22f * Clamp01(s.speed / 1.2f) : 0.0f;
    hand[0] = {-0.3f, -0.5f, swing * std::sin(s.phase + mathf::kPi)};
    hand[1] = {0.3f, -0.5f, swing * std::sin(s.phase)};
  }

  if (dive) {
    // Belly to the wind, arms and legs spread and bent; head down it tracks, arms swept back.
    gripGun = false;
    const float pitch = s.headDown ? 135.0f : 90.0f;
    p.body = TurnAbout({0, 0.9f, 0}, {0, 0, 1}, -28.0f * s.bank) *
             TurnAbout({0, 0.9f, 0}, {1, 0, 0}, pitch);
    if (s.headDown) {
      hand[0] = {-0.35f, -0.55f, -0.2f};
      hand[1] = {0.35f, -0.55f, -0.2f};
      foot[0] = {-0.12f, 0.0f, -0.05f};
      foot[1] = {0.12f, 0.0f, -0.05f};
    } else {
      // The arms out to the sides, the hands up by the head (the back arches them upwards).
      hand[0] = {-0.6f, 0.35f, -0.15f};
      hand[1] = {0.6f, 0.35f, -0.15f};
      elbowHint[0] = {-0.3f, -0.2f, -1};
      elbowHint[1] = {0.3f, -0.2f, -1};
      foot[0] = {-0.3f, 0.25f, -0.25f};
      foot[1] = {0.3f, 0.25f, -0.25f};
      kneeHint = {0, 0, 1};
      lean = -12.0f;  // arched
      nod = -25.0f;
    }
    // Steering: the inside arm dips and the body twists into the turn.
    hand[s.bank > 0.0f ? 1 : 0].y -= 0.25f * std::fabs(s.bank);
    twist += 10.0f * s.bank;
  }
  if (canopy) {
    // Hanging in the harness, hands up on the toggles by the risers, legs a little forward;
    // turning pulls the inside toggle down, the flare both.
    gripGun = false;
    Vector3 toggle[2] = {{-0.3f, 0.58f, 0.05f}, {0.3f, 0.58f, 0.05f}};
    for (int side = 0; side < 2; ++side) {
      const float turn = (side == 1 ? s.bank : -s.bank);
      float pull = std::max(Clamp01(turn), Clamp01(s.flare));
      hand[side] = toggle[side] + Vector3(0, -0.8f * pull, 0.12f * pull);
      elbowHint[side] = {side == 0 ? -1.0f : 1.0f, 0.0f, -0.2f};
    }
    foot[0] = {-0.1f, 0.04f, 0.18f + 0.15f * s.flare};
    foot[1] = {0.1f, 0.04f, 0.12f + 0.15f * s.flare};
    pelvis.y -= 0.02f;
    p.body = TurnAbout({0, 1.3f, 0}, {0, 0, 1}, -12.0f * s.bank);
  }
  if (ragdoll) {
    // Limp: each part lies where its body went; the limbs fall slack.
    gripGun = false;
    hand[0] = {-0.45f, -0.35f, 0.1f};
    hand[1] = {0.45f, -0.35f, 0.1f};
    foot[0] = {-0.18f, 0.0f, 0.0f};
    foot[1] = {0.18f, 0.0f, 0.0f};
  }
  if (dead) {
    // The death clips: the body goes down about its soles in the clip's own way over 0.9 s and
    // lies there; the gun falls from the hands.
    gripGun = false;
    const float t = std::max(s.sinceDeath, 0.0f);
    const float u = Smooth(t / 0.9f);
    switch (s.deadClip) {
      case 1:  // backward, onto the back, arms flung out
        p.body = TurnAbout({0, 0, -0.2f}, {1, 0, 0}, -90.0f * u);
        hand[0] = Mix({-0.3f, -0.45f, 0.1f}, {-0.6f, 0.35f, 0.0f}, u);
        hand[1] = Mix({0.3f, -0.45f, 0.1f}, {0.6f, 0.35f, 0.0f}, u);
        nod = -20.0f * u;
        break;
      case 2:  // forward, onto the face, arms reaching ahead
        p.body = TurnAbout({0, 0, 0.16f}, {1, 0, 0}, 90.0f * u);
        hand[0] = Mix({-0.3f, -0.45f, 0.1f}, {-0.32f, 0.55f, -0.02f}, u);
        hand[1] = Mix({0.3f, -0.45f, 0.1f}, {0.32f, 0.55f, -0.02f}, u);
        break;
      case 3:  // to the side, onto the right, one knee drawn up
        p.body = TurnAbout({0.24f, 0, 0}, {0, 0, 1}, -90.0f * u);
        hand[0] = Mix({-0.3f, -0.45f, 0.1f}, {-0.2f, -0.1f, 0.4f}, u);
        hand[1] = Mix({0.3f, -0.45f, 0.1f}, {0.1f, 0.45f, 0.2f}, u);
        foot[0] = Mix(foot[0], {-0.1f, 0.35f, 0.35f}, u);
        tilt = 10.0f * u;
        break;
      default: {  // to the knees, then down forward and to the left
        const float knees = Smooth(t / 0.45f), down = Smooth((t - 0.45f) / 0.6f);
        pelvis.y -= 0.42f * knees * (1.0f - down);
        pelvis.z -= 0.05f * knees;
        for (int side = 0; side < 2; ++side) {
          foot[side] = Mix(foot[side], {side == 0 ? -0.12f : 0.12f, 0.0f, -0.45f}, knees * (1.0f - down));
        }
        hand[0] = {-0.28f, -0.4f, 0.15f};
        hand[1] = {0.28f, -0.4f, 0.15f};
        lean = 25.0f * knees * (1.0f - down);
        const Vector3 axis{std::cos(glm::radians(30.0f)), 0.0f, std::sin(glm::radians(30.0f))};
        p.body = TurnAbout({0, 0, 0.18f}, axis, 88.0f * down);
        break;
      }
    }
  }
  handOnChest = true;

  // The skeleton from the pelvis up and down.
  p.pelvis = Move(pelvis) * Yaw(0.3f * twist);
  p.chest = p.pelvis * RotX(lean) * Yaw(0.7f * twist) * RotZ(tilt) * Move(kChestOnPelvis);
  p.head = p.chest * Move(kHeadOnChest) * RotX(nod);
  p.gun = p.chest * gunOnChest;
  p.gunHeld = gripGun;
  if (!gripGun && (dead || ragdoll)) {
    // Dropped: it lies along the body by the right hand.
    p.gun = p.chest * Move({0.45f, -0.35f, 0.1f}) * RotX(70.0f);
  } else if (!gripGun && s.armed) {
    // Slung across the back.
    p.gun = p.chest * Move({0.0f, 0.05f, -0.2f}) * RotZ(40.0f) * RotX(90.0f);
  }
  for (int side = 0; side < 2; ++side) {
    const float sx = side == 0 ? -1.0f : 1.0f;
    const Vector3 shoulder(p.chest * Vector4(0.27f * sx, 0.2f, 0.0f, 1.0f));
    const Vector3 target = handOnChest ? Vector3(p.chest * Vector4(hand[side], 1.0f)) : hand[side];
    const Vector3 hint = Vector3(p.chest * Vector4(elbowHint[side], 0.0f));
    p.hand[side] = Reach(shoulder, target, hint, kUpperArm, kForeArm, p.upperArm[side], p.foreArm[side]);
    const Vector3 hip(p.pelvis * Vector4(0.11f * sx, -0.02f, 0.0f, 1.0f));
    const Vector3 ankle = foot[side] + Vector3(0, kAnkle, 0);
    p.foot[side] =
        Reach(hip, ankle, kneeHint, kThigh, kShin, p.thigh[side], p.shin[side]) - Vector3(0, kAnkle, 0);
  }
  return p;
}

namespace {

// Hips frame: the pelvis with the belt, the legs and boots.
void DrawLegs(std::vector<FigureShape>& out, const Matrix4& body, const FigurePose& p,
              const FigureColors& c) {
  Box(out, body * p.pelvis, {0, 0.0f, 0}, {0.4f, 0.16f, 0.26f}, Shade(c.uniform, 0.6f));  // belt
  const Color trousers = c.legs.a > 0.0f ? c.legs : Shade(c.uniform, 0.85f);
  for (int side = 0; side < 2; ++side) {
    Box(out, body * p.thigh[side], {0, -0.5f * kThigh, 0}, {0.18f, kThigh + 0.04f, 0.2f}, trousers);
    Box(out, body * p.shin[side], {0, -0.5f * kShin, 0}, {0.16f, kShin + 0.02f, 0.18f}, trousers);
    // The boot stays level with the shin's end, its toe forward along the knee's side.
    Box(out, body * p.shin[side], {0, -kShin - 0.03f, 0.05f}, {0.17f, 0.11f, 0.29f}, kBoots);
  }
}

// Chest frame: the torso with vest and pack, the arms with squad bands and the hands.
void DrawTorso(std::vector<FigureShape>& out, const Matrix4& body, const FigurePose& p,
               const FigureColors& c) {
  const Matrix4 chest = body * p.chest;
  Box(out, chest, {0, 0, 0}, {0.42f, 0.55f, 0.24f}, c.uniform);
  if (c.soldier) {
    Box(out, chest, {0, -0.02f, 0}, {0.45f, 0.36f, 0.28f}, Shade(c.uniform, 0.7f));   // vest
    Box(out, chest, {0, 0.0f, -0.17f}, {0.32f, 0.38f, 0.12f}, Shade(c.uniform, 0.55f));  // pack
  }
  for (int side = 0; side < 2; ++side) {
    const Matrix4 upper = body * p.upperArm[side], fore = body * p.foreArm[side];
    Box(out, upper, {0, -0.5f * kUpperArm, 0}, {0.12f, kUpperArm + 0.03f, 0.12f}, c.uniform);
    if (c.soldier) Box(out, upper, {0, -0.08f, 0}, {0.13f, 0.07f, 0.13f}, c.team);  // armband
    Box(out, fore, {0, -0.5f * kForeArm, 0}, {0.11f, kForeArm, 0.11f}, Shade(c.uniform, 0.9f));
    Box(out, fore, {0, -kForeArm, 0}, {0.1f, 0.1f, 0.1f}, c.skin, Shape::kBall);  // hand
  }
}

// Head frame: the head and the helmet in the squad's shade (the collar hides the neck).
void DrawHead(std::vector<FigureShape>& out, const Matrix4& body, const FigurePose& p,
              const FigureColors& c) {
  const Matrix4 head = body * p.head;
  Box(out, head, {0, 0, 0.01f}, {0.22f, 0.26f, 0.24f}, c.skin, Shape::kBall);
  if (c.soldier) {
    Box(out, head, {0, 0.06f, -0.01f}, {0.3f, 0.2f, 0.32f}, Shade(c.team, 0.55f), Shape::kBall);
  } else {
    Box(out, head, {0, 0.08f, -0.02f}, {0.24f, 0.14f, 0.26f}, c.team, Shape::kBall);  // hair
  }
}

// Gun frame: origin at the grip, the barrel along +z.
void DrawGun(std::vector<FigureShape>& out, const Matrix4& body, const FigurePose& p) {
  const Matrix4 gun = body * p.gun;
  // Two boxes only, as every soldier carries one: the metal from clip to muzzle, the stock.
  Box(out, gun, {0, 0.03f, 0.24f}, {0.06f, 0.09f, 0.72f}, kGunmetal);
  Box(out, gun, {0, 0.02f, -0.2f}, {0.06f, 0.11f, 0.2f}, {0.3f, 0.22f, 0.14f, 1.0f});
}

// The owner of a body part: the soldier's root object.
GameObject* Owner(const GameObject& go) {
  Transform* parent = go.transform().parent();
  return parent ? parent->gameObject() : nullptr;
}

bool PartOf(const GameObject& go, Part& part) {
  const std::string& name = go.name();
  if (name == "Skydivermodel") part = Part::kWhole;
  else if (name == "Hips" || name == "Pelvis") part = Part::kLegs;
  else if (name == "Spine" || name == "Chest") part = Part::kTorso;
  else if (name == "NeckHead" || name == "Head") part = Part::kHead;
  else if (name == "Gun" && go.GetComponent<AIGun>()) part = Part::kGun;
  else return false;
  return true;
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

// The latest of the named triggers the animator was given ("" for none); the history is read
// from its end, where the game's latest calls are.
std::string_view LatestTrigger(const Animator& animator, std::initializer_list<std::string_view> names,
                               uint64_t* frame = nullptr) {
  const auto& history = animator.triggerHistory();
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    for (std::string_view n : names) {
      if (it->name == n) {
        if (frame) *frame = it->frame;
        return n;
      }
    }
  }
  return {};
}

// Whether the game let the body part fall as a free body.
bool Loose(const GameObject& part) {
  const Rigidbody* body = part.GetComponent<Rigidbody>();
  return body && !body->isKinematic();
}

FigureState ReadState(const GameObject& root, const GameObject& anyPart, GroundHeight ground) {
  FigureState s;
  s.clock = Time::time();
  const Animator* animator = root.GetComponent<Animator>();
  const float frameSeconds = std::max(Time::deltaTime(), 1.0f / 240.0f);
  if (const auto* health = root.GetComponent<AIHealth>()) {
    s.armed = true;
    if (health->health > 0.0f && !health->Isdead) {
      if (animator) {
        s.speed = std::max(animator->GetFloat("Speed"), 0.0f);
        s.aim = animator->GetBool("Aim");
        uint64_t shot = 0;
        if (!LatestTrigger(*animator, {"Shoot"}, &shot).empty()) {
          s.sinceShot = static_cast<float>(Time::frameCount() - shot) * frameSeconds;
        }
      }
      s.sinceHit = health->SinceLastDamage();
      return s;
    }
    // Dead: the clip the game picked, else the ragdoll's bodies.
    s.sinceDeath = health->SinceLastDamage();
    if (animator && health->deathAnimated) {
      for (int clip = 1; clip <= 4; ++clip) {
        if (animator->IsTriggerSet("Dead" + std::to_string(clip))) s.deadClip = clip;
      }
    }
    s.mode = s.deadClip ? FigureState::Mode::kDead : FigureState::Mode::kRagdoll;
    return s;
  }
  // A diver: the player's model or a bot from the helicopter, his gun stowed.
  s.armed = false;
  if (anyPart.name() != "Skydivermodel" && Loose(anyPart)) {
    s.mode = FigureState::Mode::kRagdoll;  // shot down
    return s;
  }
  const bool open = CanopyOpen(root);
  const bool player = anyPart.name() == "Skydivermodel";
  if (open) {
    s.mode = FigureState::Mode::kCanopy;
  } else if (player) {
    s.mode = animator && (animator->GetBool("Jump") || animator->GetBool("Fly") ||
                          animator->GetBool("Downlean") || animator->GetBool("Uplean"))
                 ? FigureState::Mode::kDive
                 : FigureState::Mode::kGround;
    s.headDown = animator && animator->GetBool("Downlean");
  } else {
    s.mode = FigureState::Mode::kDive;
    s.headDown = animator && LatestTrigger(*animator, {"Fly", "Downlean"}) == "Downlean";
  }
  // The turn: how fast he slides sideways, from his body's velocity.
  if (const Rigidbody* body = root.GetComponent<Rigidbody>()) {
    const Vector3 right = root.transform().right();
    s.bank = std::clamp(glm::dot(body->velocity(), right) / 5.0f, -1.0f, 1.0f);
  }
  if (s.mode == FigureState::Mode::kCanopy && ground) {
    // The flare: both toggles come down over the last metres.
    const Vector3 at = root.transform().position();
    const float height = at.y - ground(at.x, at.z);
    s.flare = Clamp01((9.0f - height) / 5.0f);
  }
  return s;
}

// The pose cache: each soldier's state is read and posed once a frame, however many of his
// parts are drawn; the stride's phase runs on from frame to frame with his speed.
struct Cached {
  Ref<GameObject> root;
  uint64_t frame = 0;
  float time = -1.0f;
  float phase = 0.0f;
  float offset = 0.0f;  // seconds: neighbours breathe out of step
  FigureState state;
  FigurePose pose;
};

std::unordered_map<const GameObject*, Cached>& Cache() {
  static std::unordered_map<const GameObject*, Cached> cache;
  return cache;
}

const Cached& PoseOf(GameObject& root, const GameObject& part, GroundHeight ground) {
  auto& cache = Cache();
  const uint64_t frame = Time::frameCount();
  const float now = Time::time();
  Cached& c = cache[&root];
  if (c.root.get() != &root) {
    c = Cached{};
    c.root = &root;
    const Vector3 at = root.transform().position();
    c.phase = std::fmod(std::fabs(0.37f * (at.x + at.z)), 6.2832f);  // neighbours out of step
    c.offset = c.phase;
  } else if (c.frame == frame && c.time == now) {
    return c;
  }
  const float dt = c.time >= 0.0f ? std::clamp(now - c.time, 0.0f, 0.25f) : 0.0f;
  c.state = ReadState(root, part, ground);
  // A stride of about 1.4 m (walking) to 2.2 m (running) per cycle.
  const float strideLength = c.state.speed > 3.5f ? 2.2f : 1.4f;
  c.phase = std::fmod(c.phase + dt * c.state.speed * 6.2832f / strideLength, 6.2832f);
  c.state.phase = c.phase;
  c.state.clock += c.offset;
  c.pose = PoseFigure(c.state);
  c.frame = frame;
  c.time = now;
  if (cache.size() > 512) {
    // Soldiers come and go all level long: forget the ones gone.
    for (auto it = cache.begin(); it != cache.end();) {
      it = it->second.root ? std::next(it) : cache.erase(it);
    }
  }
  return c;
}

// A soft dark disc on the ground under a standing or fallen soldier.
void Blob(std::vector<FigureShape>& out, const Vector3& centre, float ground) {
  const float height = std::clamp(centre.y - ground, 0.0f, 3.0f);
  const float width = 0.9f + 0.3f * (1.0f - std::min(height, 1.0f));
  const Matrix4 m = glm::scale(glm::translate(Matrix4(1.0f), {centre.x, ground + 0.03f, centre.z}),
                               {width, 0.02f, width});
  out.push_back({Shape::kCylinder, m, {0.0f, 0.0f, 0.0f, 0.35f}, true});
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
  out.push_back({Shape::kCylinder, m, {0.0f, 0.0f, 0.0f, alpha}, true});
}

// Where the body part of that name lies (the first of `names` under the root); false if none.
bool PartAt(const GameObject& root, std::initializer_list<const char*> names, Vector3& at) {
  for (Transform* child : root.transform().children()) {
    for (const char* n : names) {
      if (child->gameObject()->name() == n) {
        at = child->position();
        return true;
      }
    }
  }
  return false;
}

// A ragdoll's parts are free boxes that tumble on their own: each part's box turned end for end
// where needed so its piece of the figure hangs on from the next part (the legs from the end
// of the hip box nearer the chest, the torso up towards the head, the head away from the chest),
// and the body reads as one.
Matrix4 RagdollFrame(const GameObject& root, Part part, const Matrix4& box) {
  const Vector3 centre(box[3]), up(box[1]);
  Vector3 toward;
  switch (part) {
    case Part::kLegs:
      if (!PartAt(root, {"Spine", "Chest"}, toward)) return box;
      break;
    case Part::kTorso:
      if (!PartAt(root, {"NeckHead", "Head"}, toward)) return box;
      break;
    case Part::kHead: {
      Vector3 chest;
      if (!PartAt(root, {"Spine", "Chest"}, chest) || glm::distance(chest, centre) < 1e-3f) return box;
      return LimbFrame(centre, chest, Vector3(box[2]));
    }
    default: return box;
  }
  return glm::dot(toward - centre, up) < 0.0f ? box * RotZ(180.0f) : box;
}

}  // namespace

bool IsFigurePart(const GameObject& go) {
  Part part;
  if (!PartOf(go, part)) return false;
  const GameObject* owner = Owner(go);
  return owner && owner->GetComponent<Animator>();
}

void AppendPosedFigure(const Matrix4& soles, const FigurePose& pose, const FigureColors& colors,
                       std::vector<FigureShape>& out) {
  const Matrix4 body = soles * pose.body;
  DrawLegs(out, body, pose, colors);
  DrawTorso(out, body, pose, colors);
  DrawHead(out, body, pose, colors);
  if (colors.gun) DrawGun(out, body, pose);
}

void AppendFigure(const GameObject& go, std::vector<FigureShape>& out, GroundHeight ground) {
  Part part;
  if (!PartOf(go, part)) return;
  GameObject* root = Owner(go);
  if (!root || !root->GetComponent<Animator>()) return;
  const Cached& cached = PoseOf(*root, go, ground);
  const FigurePose& pose = cached.pose;
  const FigureState& state = cached.state;
  FigureColors colors;
  const Renderer* renderer = go.GetComponent<Renderer>();
  if (renderer && renderer->sharedMaterial() && part != Part::kHead && part != Part::kGun) {
    colors.uniform = renderer->sharedMaterial()->color;
  }
  if (auto* target = root->GetComponent<AITarget>()) {
    if (target->teamNumber == 1) colors.team = {0.8f, 0.18f, 0.12f, 1.0f};
    else if (target->teamNumber == 2) colors.team = {0.15f, 0.35f, 0.85f, 1.0f};
  }
  // The frame the part's skeleton hangs in: the figure's soles, found from the part's own hit
  // box (its rest height over them) so the figure goes wherever the game moves the box; a death
  // clip plays about the spot where the soldier stood.
  Matrix4 box = go.transform().localToWorldMatrix();
  if (state.mode == FigureState::Mode::kRagdoll) box = RagdollFrame(*root, part, box);
  Matrix4 soles(1.0f);
  switch (part) {
    case Part::kLegs: soles = box * Move({0, -(go.name() == "Pelvis" ? 0.6f : kHipsRest), 0}); break;
    case Part::kTorso: soles = box * Move({0, -(go.name() == "Chest" ? 1.3f : kChestRest), 0}); break;
    case Part::kHead: soles = box * Move({0, -(go.name() == "Head" ? 1.75f : kHeadRest), 0}); break;
    case Part::kGun: soles = root->transform().localToWorldMatrix(); break;
    case Part::kWhole: soles = box * Move({0, -0.9f, 0}); break;
  }
  if (state.mode == FigureState::Mode::kDead || (part == Part::kGun && state.mode != FigureState::Mode::kRagdoll)) {
    soles = root->transform().localToWorldMatrix();
  } else if (part == Part::kGun) {
    // A ragdoll's gun falls with his chest.
    for (Transform* child : root->transform().children()) {
      const GameObject* c = child->gameObject();
      if (c->name() == "Spine" || c->name() == "Chest") {
        soles = child->localToWorldMatrix() * Move({0, -kChestRest, 0});
      }
    }
  }
  const Matrix4 body = soles * pose.body;
  switch (part) {
    case Part::kLegs: {
      DrawLegs(out, body, pose, colors);
      if (root->GetComponent<AIHealth>()) {
        const Vector3 hips(body * pose.pelvis * Vector4(0, 0, 0, 1));
        Blob(out, hips, root->transform().position().y);
      } else if (ground) {
        AirShadow(out, Vector3(box[3]), Vector3(box[2]), 0.9f, 0.9f, 60.0f, ground);
      }
      break;
    }
    case Part::kTorso: DrawTorso(out, body, pose, colors); break;
    case Part::kHead: DrawHead(out, body, pose, colors); break;
    case Part::kGun: DrawGun(out, body, pose); break;
    case Part::kWhole: {
      colors.gun = false;  // his gun is drawn with his ground self
      AppendPosedFigure(soles, pose, colors, out);
      if (ground && (state.mode == FigureState::Mode::kDive || state.mode == FigureState::Mode::kCanopy)) {
        // Belly down he is long along his heading; under the canopy a round blot.
        const bool flat = state.mode == FigureState::Mode::kDive;
        AirShadow(out, Vector3(box[3]), Vector3(box[2]), 0.9f, flat ? 1.8f : 0.9f, 60.0f, ground);
      }
      break;
    }
  }
}

void AppendPlayerFigure(const Matrix4& body, float speed, bool aim, std::vector<FigureShape>& out) {
  FigureState state;  // his gun is the game's own, carried into his hands by the caller
  state.speed = speed;
  state.aim = aim;
  const Vector3 at(body[3]);
  state.phase = 0.37f * (at.x + at.z) + Time::time() * std::min(speed, 6.0f) * 2.2f;
  state.clock = Time::time();
  FigureColors colors;  // the player's own colours
  colors.gun = false;
  AppendPosedFigure(glm::translate(body, {0, -0.9f, 0}), PoseFigure(state), colors, out);
  const Matrix4 m = glm::scale(glm::translate(Matrix4(1.0f), at + Vector3(0, -0.87f, 0)),
                               {1.1f, 0.02f, 1.1f});
  out.push_back({Shape::kCylinder, m, {0.0f, 0.0f, 0.0f, 0.35f}, true});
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

// Seconds since the blast was first drawn: the game's explosion is one sphere of fixed size for
// its life, pooled and switched on again for the next blast, so its age is kept here; a blast not
// drawn for a while or moved is a new one.
float BlastAge(const GameObject& go) {
  struct Seen {
    Ref<GameObject> go;
    float first = 0.0f, last = -1.0f;
    Vector3 at{0.0f};
  };
  static std::unordered_map<const GameObject*, Seen> seen;
  const float now = Time::time();
  const Vector3 at = go.transform().position();
  Seen& s = seen[&go];
  if (s.go.get() != &go || now - s.last > 0.25f || now < s.last || glm::distance(at, s.at) > 0.5f) {
    s.go = const_cast<GameObject*>(&go);
    s.first = now;
    s.at = at;
  }
  s.last = now;
  if (seen.size() > 256) {
    for (auto it = seen.begin(); it != seen.end();) it = it->second.go ? std::next(it) : seen.erase(it);
  }
  return now - s.first;
}

// A blast `diameter` across, `age` seconds old: the white flash of the first moments, a lumpy
// fireball that swells from yellow to a dull red and dies away, dark smoke boiling up over it,
// debris and sparks thrown out on falling paths, and dust rolling out along the ground.
void Blast(std::vector<FigureShape>& out, const Vector3& at, float diameter, float age) {
  const float r = diameter;
  const float grow = Smooth(age / 0.25f);
  if (age < 0.15f) {
    const float f = 1.0f - age / 0.15f;
    Ball(out, at, r * (0.6f + 0.8f * f), {1.0f, 1.0f, 0.85f, 1.0f});  // wider than the fireball
  }
  // The fireball: yellow inside, orange lumps out of it, darkening and thinning with age.
  const float heat = Clamp01(age / 0.6f);
  const float fire = 1.0f - Smooth((age - 0.35f) / 0.5f);
  if (fire > 0.02f) {
    for (int k = 0; k < 6; ++k) {
      const float a = 6.2832f * (static_cast<float>(k) + Scatter(at, k)) / 6.0f;
      const float up = (Scatter(at, k + 20) - 0.3f) * 0.3f;
      const Vector3 lump = at + Vector3(std::cos(a) * 0.28f, up + 0.1f * heat, std::sin(a) * 0.28f) * r * grow;
      const float size = r * (0.5f + 0.25f * Scatter(at, k + 30)) * (0.5f + 0.5f * grow) * (0.7f + 0.3f * fire);
      const Color c = k % 2 == 0 ? Color{1.0f, 0.85f - 0.5f * heat, 0.3f - 0.25f * heat, std::min(1.0f, fire * 1.4f)}
                                 : Color{1.0f - 0.4f * heat, 0.5f - 0.35f * heat, 0.08f, std::min(1.0f, fire * 1.4f)};
      Ball(out, lump, size, c);
    }
    Ball(out, at + Vector3(0, 0.05f * r, 0), r * 0.5f * grow * fire, {1.0f, 0.95f, 0.6f, 1.0f});
  }
  // The smoke climbs and spreads over the fire.
  for (int k = 0; k < 6; ++k) {
    const float a = 6.2832f * (static_cast<float>(k) + Scatter(at, k + 40)) / 6.0f;
    const float rise = r * (0.45f + 0.6f * age + 0.12f * static_cast<float>(k % 3));
    const Vector3 puff = at + Vector3(std::cos(a) * r * 0.3f * (0.5f + age), rise, std::sin(a) * r * 0.3f * (0.5f + age));
    const float size = r * (0.2f + 0.7f * Clamp01(age / 0.8f)) * (0.8f + 0.3f * Scatter(at, k + 50));
    const float shade = 0.22f + 0.12f * Scatter(at, k + 60) + 0.15f * Clamp01(age);
    Ball(out, puff, size, {shade, shade * 0.95f, shade * 0.9f, 0.75f * (1.0f - Smooth((age - 0.6f) / 0.8f))});
  }
  // Dust rolling out over the ground it stands on.
  Box(out, Move(at - Vector3(0, 0.3f * r, 0)), {0, 0, 0}, {r * (0.8f + 1.1f * grow), r * 0.2f, r * (0.8f + 1.1f * grow)},
      {0.5f, 0.45f, 0.36f, 0.55f * (1.0f - Clamp01(age))}, Shape::kBall);
  // Debris and sparks on falling paths, thrown up and out.
  for (int k = 0; k < 16; ++k) {
    const float a = 6.2832f * (static_cast<float>(k) + 0.6f * Scatter(at, k + 70)) / 16.0f;
    const float climb = glm::radians(25.0f + 50.0f * Scatter(at, k + 80));
    const float speed = r * (1.8f + 1.6f * Scatter(at, k + 90));
    const Vector3 v{std::cos(a) * std::cos(climb) * speed, std::sin(climb) * speed, std::sin(a) * std::cos(climb) * speed};
    const float t = std::min(age, 1.2f) + 0.06f;
    const Vector3 p = at + v * t + Vector3(0, -4.9f * t * t, 0);
    if (p.y < at.y - 0.3f * r) continue;  // landed
    if (k % 2 == 0 && age < 0.5f) {
      const Vector3 tail = at + v * (t - 0.06f) + Vector3(0, -4.9f * (t - 0.06f) * (t - 0.06f), 0);
      Line(out, tail - (p - tail) * 2.0f, p, 0.06f, {1.0f, 0.85f, 0.4f, 1.0f});
    } else {
      Box(out, glm::translate(Matrix4(1.0f), p) * Yaw(97.0f * static_cast<float>(k)) * Roll(53.0f * static_cast<float>(k)),
          {0, 0, 0}, Vector3(0.14f + 0.1f * Scatter(at, k + 100)) * (r / 4.0f + 0.5f), {0.16f, 0.13f, 0.1f, 1.0f});
    }
  }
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
    Blast(out, Vector3(frame[3]), std::max(size.x, 1.0f), BlastAge(go));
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
  FigureState state;
  state.armed = false;
  const Vector3 at(frame[3]);
  state.phase = 0.37f * (at.x + at.z);
  state.clock = Time::time() + state.phase;
  FigureColors colors;
  colors.uniform = paint;
  colors.legs = {0.2f, 0.22f, 0.3f, 1.0f};
  colors.team = {0.2f, 0.14f, 0.08f, 1.0f};  // hair
  colors.soldier = false;
  colors.gun = false;
  AppendPosedFigure(frame * Move({0, -0.9f, 0}), PoseFigure(state), colors, out);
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
