#include "desktop/view_eye.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "battle/uicontrol.h"
#include "desktop/draw_list.h"
#include "platform/core/core.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "player/cameras.h"
#include "player/hud_signals.h"
#include "player/playerflycontroller.h"

namespace desktop {

using namespace platform;

namespace {

Matrix4 CameraFrame(const Transform& t) {
  return glm::translate(Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}

Color Shade3(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

bool Live(const GameObject* go) { return go != nullptr && go->activeInHierarchy(); }

// The full-screen scope picture is up: the view stays the game's first-person one.
bool ScopeShown() {
  if (player::Scopepicture::Shown()) return true;
  battle::UIcontrol* ui = battle::UIcontrol::Obj.get();
  if (!ui || !ui->Sniperscope) return false;
  const Image* scope = ui->Sniperscope.get();
  return scope->enabled() && scope->gameObject()->activeInHierarchy();
}

// The cabin's eye in the helicopter's own space (its cabin is centred 1 m forward of its
// middle, the door on its right, +x): a jumper's, standing by the bench along the far wall,
// looking across the cabin and down out of the open door, so the door's whole frame stands in
// the view with the floor before it and, through it, the ground a few hundred metres out from
// under the helicopter, where the town lies round the drop zones (a look out level with the
// door would cross a kilometre and more of empty fields first).
const Vector3 kCabinEye{-0.4f, 0.75f, 0.8f};
const Vector3 kCabinGaze{0.8f, -0.3f, 1.2f};

// Where the look's aim line first meets something within kAimReach, asked as the gun's own shot
// asks it (the first hit on the default layers); else the point kAimDistance along it. The eye
// looks at this point, so whatever a shot would hit lies under the crosshair, near or far.
Vector3 AimPoint(const Vector3& head, const Vector3& forward) {
  RaycastHit hit;
  if (Physics::Raycast(head, forward, hit, kAimReach, kDefaultRaycastLayers)) {
    return head + forward * std::max(hit.distance, kNearestAimPoint);
  }
  return head + forward * kAimDistance;
}

}  // namespace

Vector3 ShoulderEye(const Vector3& head, const Quaternion& look, float fieldOfView,
                    LayerMask blockers) {
  const Vector3 forward = look * vec3::kForward, right = look * vec3::kRight, up = look * vec3::kUp;
  const float half = glm::radians(std::clamp(fieldOfView, 10.0f, 120.0f) * 0.5f);
  const float back = kEyeBack * std::tan(glm::radians(30.0f)) / std::tan(half);
  const Vector3 wanted = head - forward * back + right * kEyeRight + up * kEyeUp;
  const Vector3 toward = wanted - head;
  const float length = glm::length(toward);
  if (length < 1e-4f) return head;
  const Vector3 direction = toward / length;
  RaycastHit hit;
  if (Physics::SphereCast(head, kEyeClearance, direction, hit, length, blockers,
                          QueryTriggerInteraction::kIgnore)) {
    // The sphere stopped where it touched: its centre keeps the clearance from the surface.
    return head + direction * std::max(0.0f, hit.distance);
  }
  return wanted;
}

Matrix4 LookFrame(const Vector3& eye, const Vector3& target) {
  Vector3 z = target - eye;
  z = glm::length(z) > 1e-5f ? glm::normalize(z) : vec3::kForward;
  Vector3 x = glm::cross(vec3::kUp, z);
  x = glm::length(x) > 1e-5f ? glm::normalize(x) : vec3::kRight;
  const Vector3 y = glm::cross(z, x);
  Matrix4 m(1.0f);
  m[0] = Vector4(x, 0.0f);
  m[1] = Vector4(y, 0.0f);
  m[2] = Vector4(z, 0.0f);
  m[3] = Vector4(eye, 1.0f);
  return m;
}

ViewEye ChooseEye() {
  ViewEye view;
  if (!Engine::HasCurrent()) return view;
  // On the ground: the look camera draws the world and no scope hides it.
  if (auto* aim = player::CameraControllesAssaults::myScript.get()) {
    const GameObject* look = aim->gameObject();
    const Camera* camera = look->GetComponent<Camera>();
    if (Live(look) && camera && camera->enabled() && camera->cullingMask().value != 0 &&
        !ScopeShown()) {
      const Transform& t = look->transform();
      const Vector3 head = t.position();
      view.mode = ViewEye::Mode::kBehindPlayer;
      view.look = look;
      const Transform* root = &t;
      while (root->parent()) root = root->parent();
      view.body = root->gameObject();
      view.lookFrame = CameraFrame(t);
      view.eye = ShoulderEye(head, t.rotation(), camera->fieldOfView());
      view.frame = LookFrame(view.eye, AimPoint(head, t.forward()));
      view.aim = camera->fieldOfView() < 55.0f;  // the aim zooms the look in
      view.figure = view.body != look && glm::distance(view.eye, head) >= kNearestFigureEye;
      return view;
    }
  }
  // In the helicopter before the jump, while the countdown is young.
  if (auto* sky = player::Playerflycontroller::Obj.get()) {
    const GameObject* chopper = sky->Chopper.get();
    const GameObject* shown = sky->Camerobj.get();
    const Camera* camera = shown ? shown->GetComponent<Camera>() : nullptr;
    if (Live(sky->gameObject()) && !sky->IsJumped && sky->temptimercont >= kCabinViewFrom &&
        Live(chopper) && Live(shown) && camera && camera->enabled()) {
      const Matrix4 cabin = CameraFrame(chopper->transform());
      view.mode = ViewEye::Mode::kCabin;
      view.eye = Vector3(cabin * Vector4(kCabinEye, 1.0f));
      view.frame = LookFrame(view.eye, Vector3(cabin * Vector4(kCabinGaze, 1.0f)));
      view.cabinCamera = shown;
      return view;
    }
    // In the free fall: the jumper kept in view.
    if (Live(sky->gameObject()) && sky->IsJumped && !sky->Isreachedground &&
        sky->Flycount == 0 && Live(shown) && camera && camera->enabled()) {
      const Vector3 target = sky->transform()->position();
      const Vector3 from = shown->transform().position();
      const float distance = glm::distance(from, target);
      if (distance > kDiveEyeDistance) {
        view.mode = ViewEye::Mode::kAir;
        view.eye = target + (from - target) / distance * kDiveEyeDistance;
        view.frame = LookFrame(view.eye, target);
        view.cabinCamera = shown;
      }
      return view;
    }
  }
  return view;
}

bool ApplyEye(const ViewEye& eye, const Camera& camera, CameraPass& pass) {
  const GameObject* go = camera.gameObject();
  bool moved = false;
  switch (eye.mode) {
    case ViewEye::Mode::kGame: return true;
    case ViewEye::Mode::kBehindPlayer: {
      if (camera.orthographic()) return true;  // the map looks down on its own
      const Transform* parent = go->transform().parent();
      const bool isLook = go == eye.look;
      const bool onLook = parent && parent->gameObject() == eye.look;
      if (!isLook && !onLook) return true;
      // The narrow camera that draws the first-person gun over the view: the gun is in the
      // figure's hands now, drawn by the look.
      if (onLook && camera.depth() > eye.look->GetComponent<Camera>()->depth()) return false;
      moved = true;
      break;
    }
    case ViewEye::Mode::kCabin:
    case ViewEye::Mode::kAir: moved = go == eye.cabinCamera; break;
  }
  if (!moved) return true;
  if (eye.mode == ViewEye::Mode::kCabin) {
    // A wider lens in the cabin's close quarters: the door and the cabin round it both show.
    const float now = pass.projection[1][1];
    const float wanted = 1.0f / std::tan(glm::radians(kCabinFieldOfView * 0.5f));
    pass.projection[0][0] *= wanted / now;
    pass.projection[1][1] = wanted;
  }
  pass.view = glm::scale(Matrix4(1.0f), {1.0f, 1.0f, -1.0f}) * glm::inverse(eye.frame);
  pass.eye = eye.eye;
  return true;
}

bool CarriedByLook(const ViewEye& eye, const GameObject& go, bool& hidden) {
  hidden = false;
  if (eye.mode != ViewEye::Mode::kBehindPlayer || !eye.look) return false;
  const Transform& look = eye.look->transform();
  if (&go == eye.look || !go.transform().IsChildOf(look)) return false;
  // The first-person hands along the gun: the figure's own hands hold it.
  hidden = go.name() == "Hands";
  return true;
}

Matrix4 IntoHands(const ViewEye& eye, const GameObject& go) {
  // The gun's holder (the look's arms rig holds one per gun and moves it between the hip, the
  // sights and away, for the look's narrow view) goes to where the figure holds it, turned as
  // the look is: at his right side where the eye over that shoulder sees past his arm, along
  // the aim while he aims, else a little lower and turned in, ready.
  const Transform* look = &eye.look->transform();
  std::vector<const Transform*> chain;  // from the object up to the look's child
  for (const Transform* t = &go.transform(); t && t != look; t = t->parent()) chain.push_back(t);
  assert(!chain.empty() && chain.back()->parent() == look);
  // The look's child is the arms rig (or the grenade in hand); a gun's holder is under the rig.
  const Transform* holder = chain.size() >= 2 ? chain[chain.size() - 2] : chain.back();
  const Matrix4 held = CameraFrame(*holder);
  const Vector3 hold = eye.aim ? Vector3(0.36f, -0.24f, 0.4f) : Vector3(0.38f, -0.34f, 0.36f);
  Matrix4 turn(1.0f);
  if (!eye.aim) {
    turn = glm::rotate(Matrix4(1.0f), glm::radians(-12.0f), Vector3(0, 1, 0)) *
           glm::rotate(Matrix4(1.0f), glm::radians(8.0f), Vector3(1, 0, 0));
  }
  return eye.lookFrame * glm::translate(Matrix4(1.0f), hold) * turn * glm::inverse(held);
}

CabinDoor CabinDoorway() { return {{kCabinX, kCabinFloor, 0.1f}, {kCabinX, 0.55f, 1.9f}}; }

void AppendCabin(const ViewEye& eye, const GameObject& chopper, const Color& paint,
                 std::vector<FigureShape>& out) {
  if (eye.mode != ViewEye::Mode::kCabin) return;
  const Matrix4 frame = CameraFrame(chopper.transform());
  auto slab = [&](Vector3 at, Vector3 size, const Color& color) {
    out.push_back({Shape::kCube, glm::scale(glm::translate(frame, at), size), color});
  };
  // The hull's shapes are seen only from outside (their back faces are not drawn), so the
  // cabin may be roomier than they are: 1.6 m wide, 1.85 m high, 2.8 m long.
  const Color wall = Shade3(paint, 0.9f);
  const Color floor{0.32f, 0.32f, 0.3f, 1.0f}, ceiling{0.5f, 0.5f, 0.46f, 1.0f};
  const Color metal{0.55f, 0.56f, 0.58f, 1.0f}, yellow{0.95f, 0.75f, 0.1f, 1.0f};
  const Color seat{0.55f, 0.15f, 0.1f, 1.0f}, strap{0.15f, 0.15f, 0.13f, 1.0f};
  const CabinDoor door = CabinDoorway();
  constexpr float kX = kCabinX, kBottom = kCabinFloor, kTop = 0.95f;
  constexpr float kBack = -0.4f, kFront = 2.4f, kT = 0.05f;
  constexpr float kMid = 0.5f * (kBack + kFront), kLong = kFront - kBack;
  constexpr float kMidY = 0.5f * (kBottom + kTop), kHigh = kTop - kBottom;
  slab({0, kBottom - kT * 0.5f, kMid}, {2 * kX, kT, kLong}, floor);
  slab({0, kTop, kMid}, {2 * kX, kT, kLong}, ceiling);
  slab({0, kMidY, kBack}, {2 * kX, kHigh, kT}, wall);
  slab({0, kMidY, kFront}, {2 * kX, kHigh, kT}, Shade3(wall, 0.85f));
  slab({-kX, kMidY, kMid}, {kT, kHigh, kLong}, wall);
  // The door side: wall before and behind the opening and over it.
  const float doorBack = door.low.z, doorFront = door.high.z, doorTop = door.high.y;
  slab({kX, kMidY, 0.5f * (kBack + doorBack)}, {kT, kHigh, doorBack - kBack}, wall);
  slab({kX, kMidY, 0.5f * (doorFront + kFront)}, {kT, kHigh, kFront - doorFront}, wall);
  slab({kX, 0.5f * (doorTop + kTop), 0.5f * (doorBack + doorFront)},
       {kT, kTop - doorTop, doorFront - doorBack}, wall);
  // The floor's ribbed treads running out to the sill, the sill striped as a step to mind.
  for (int k = 0; k < 6; ++k) {
    slab({0, kBottom + 0.005f, kBack + 0.3f + 0.45f * static_cast<float>(k)},
         {2 * kX - 0.1f, 0.01f, 0.04f}, Shade3(floor, 0.7f));
  }
  for (int k = 0; k < 6; ++k) {
    const float z = doorBack + (doorFront - doorBack) * (static_cast<float>(k) + 0.5f) / 6.0f;
    slab({kX - 0.04f, kBottom + 0.01f, z}, {0.1f, 0.02f, (doorFront - doorBack) / 6.0f},
         k % 2 == 0 ? yellow : strap);
  }
  // The door's frame in bare metal, and the grab handle inside each post.
  for (float z : {doorBack, doorFront}) {
    slab({kX - 0.02f, 0.5f * (doorTop + kBottom), z}, {0.07f, doorTop - kBottom, 0.07f}, metal);
    const float in = z < kMid ? 0.12f : -0.12f;
    slab({kX - 0.1f, 0.0f, z + in}, {0.03f, 0.7f, 0.03f}, yellow);
  }
  slab({kX - 0.02f, doorTop, 0.5f * (doorBack + doorFront)},
       {0.07f, 0.07f, doorFront - doorBack + 0.07f}, metal);
  // The hull's ribs across the ceiling and down both walls, clear of the opening.
  const Color rib = Shade3(wall, 0.7f);
  for (float z : {-0.1f, 0.6f, 1.3f, 2.05f}) {
    slab({0, kTop - 0.04f, z}, {2 * kX, 0.07f, 0.08f}, rib);
    slab({-kX + 0.04f, kMidY, z}, {0.07f, kHigh, 0.08f}, rib);
    if (z < doorBack || z > doorFront) slab({kX - 0.04f, kMidY, z}, {0.07f, kHigh, 0.08f}, rib);
  }
  // Webbing seats: the jumper's along the wall behind the eye, one more across the front wall,
  // with their back straps; the static line under the ceiling; the jump light over the door,
  // red while the countdown runs.
  slab({-kX + 0.24f, -0.42f, kMid}, {0.42f, 0.06f, kLong - 0.3f}, seat);
  for (int k = 0; k < 4; ++k) {
    const float z = kBack + 0.45f + 0.6f * static_cast<float>(k);
    slab({-kX + 0.05f, 0.0f, z}, {0.04f, 0.75f, 0.08f}, strap);
  }
  slab({-0.4f, -0.42f, kFront - 0.24f}, {0.8f, 0.06f, 0.42f}, seat);
  slab({-0.4f, 0.0f, kFront - 0.05f}, {0.8f, 0.75f, 0.03f}, Shade3(seat, 0.7f));
  slab({0.35f, kTop - 0.1f, kMid}, {0.03f, 0.03f, kLong - 0.1f}, metal);
  slab({kX - 0.06f, doorTop + 0.14f, doorBack - 0.14f}, {0.06f, 0.1f, 0.1f},
       {1.0f, 0.12f, 0.08f, 1.0f});
  // A squad mate crouched by the door's front post, turned to it, ready to go first.
  FigureState mate;
  mate.crouch = true;
  mate.armed = false;
  mate.clock = Time::time();
  FigureColors colors;
  colors.gun = false;
  const Matrix4 soles = glm::translate(frame, {kX - 0.35f, kBottom, doorFront + 0.32f}) *
                        glm::rotate(Matrix4(1.0f), glm::radians(120.0f), Vector3(0, 1, 0));
  AppendPosedFigure(soles, PoseFigure(mate), colors, out);
}

void AppendOwnFigure(const ViewEye& eye, std::vector<FigureShape>& out) {
  if (eye.mode != ViewEye::Mode::kBehindPlayer || !eye.figure || !Live(eye.body)) return;
  const Transform& body = eye.body->transform();
  // He faces where he looks, upright.
  const Vector3 look(eye.lookFrame[2]);
  Vector3 heading{look.x, 0.0f, look.z};
  heading = glm::length(heading) > 1e-4f ? glm::normalize(heading) : vec3::kForward;
  const Vector3 at = body.position();
  const Matrix4 frame = LookFrame(at, at + heading);
  float speed = 0.0f;
  if (const auto* mover = eye.body->GetComponent<CharacterController>()) {
    const Vector3 v = mover->velocity();
    speed = std::sqrt(v.x * v.x + v.z * v.z);
  }
  AppendPlayerFigure(frame, speed, eye.aim, out);
}

}  // namespace desktop
