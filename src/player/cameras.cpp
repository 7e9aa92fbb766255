/*
 * Moves the game's cameras and the things tied to them: touch aiming with zoom, an orbit camera, a
 * follow camera, mouse look with blast shake, a zoom slider, gun sway and a starting position for
 * the player. The components run independently, but the aim camera reads the slider's ZoomValue
 * through ZoomScript::myScript when its zoom target is set. Most motion is eased, with input
 * setting a target and each update covering part of the gap. Several components do their setup on
 * the first enable only, so switching them off and on keeps their state.
 */
#include "player/cameras.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/tutorial.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/services/screen.h"
#include "platform/ui/event_system.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "player/sensitivity.h"

namespace player {

using namespace platform;

Ref<CameraControllesAssaults> CameraControllesAssaults::myScript;
float CameraControllesAssaults::_targetFieldOfView = 60.0f;
float CameraControllesAssaults::speed = 20.0f;
bool CameraControllesAssaults::IsThrowinggrenade = false;
bool MouseOrbitImproved::isRotatenow = false;
Ref<ZoomScript> ZoomScript::myScript;

namespace {

// True when an interface element whose name contains `part` lies under the screen point.
bool ElementUnder(Vector2 point, std::initializer_list<const char*> parts) {
  // Matches any part of a name, with case, so renaming interface objects changes which touches the
  // cameras ignore. "Joystick" matches "Joystickcircle" but not "Flyjoystick", whose j is small.
  for (const RaycastResult& r : EventSystem::RaycastAll(point)) {
    if (!r.gameObject) continue;
    const std::string& name = r.gameObject->name();
    for (const char* part : parts) {
      if (name.find(part) != std::string::npos) return true;
    }
  }
  return false;
}

bool Held(TouchPhase phase) {
  return phase == TouchPhase::kBegan || phase == TouchPhase::kStationary ||
         phase == TouchPhase::kMoved;
}

bool Over(TouchPhase phase) { return phase == TouchPhase::kEnded || phase == TouchPhase::kCanceled; }

// The look rate of the current sensitivity step.
float LookRate() {
  // The step indexes a table, so it is limited before use. The stored setting is not corrected,
  // and the error is logged again on each call while it stays out of range.
  int step = Checkslidervalue::Sensitivityvalue;
  if (step < 0 || step > 10) {
    log::Error("look sensitivity step {} is outside 0..10; using the nearest step", step);
    step = std::clamp(step, 0, 10);
  }
  return static_cast<float>(CameraControllesAssaults::Sensitivityvalues[static_cast<size_t>(step)]);
}

}  // namespace

// ---------------------------------------------------------------- aim camera

void CameraControllesAssaults::Awake() { myScript = this; }

void CameraControllesAssaults::OnDestroy() {
  // Another instance may have taken over the shared reference in its own Awake; that one must stay
  // registered.
  if (myScript.get() == this) myScript.Reset();
}

void CameraControllesAssaults::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  transform()->SetLocalRotation(quat::Euler(extraXVal - rotationY, rotationX + extraYVal, 0.0f));
  _targetFieldOfView = 60.0f;
  speed = 20.0f;
  if (auto* own = GetComponent<Camera>()) _targetCamera = own;
  Input::SetMultiTouchEnabled(true);
}

void CameraControllesAssaults::Start() {
  if (battle::Tutorial::Obj) _Tutorialref = battle::Tutorial::Obj;
}

// Switches between the zoomed view, narrowed by the slider's value, and a field of view of 40.
// Only the target changes here; FixedUpdate moves the lens towards it.
void CameraControllesAssaults::ZoomCamera() {
  zoomMode = !zoomMode;
  const int extra = ZoomScript::myScript ? ZoomScript::myScript->ZoomValue : 0;
  _targetFieldOfView = zoomMode ? static_cast<float>(_targetZoomVal - extra) : 40.0f;
}

// Applies the slider's present value without switching zoomMode.
void CameraControllesAssaults::ExtraZoom() {
  const int extra = ZoomScript::myScript ? ZoomScript::myScript->ZoomValue : 0;
  _targetFieldOfView = static_cast<float>(_targetZoomVal - extra);
}

void CameraControllesAssaults::FixedUpdate() {
  if (Time::timeScale() == 0.0f || Ignorenow) return;
  const float dt = Time::deltaTime();
  if (Camera* cam = _targetCamera.get()) {
    const float fov = cam->fieldOfView();
    if (_targetFieldOfView != fov) {
      // The lens moves at `speed` degrees a second and snaps once within 1 degree, so it does not
      // swing around the target. From 60 to 40 at speed 20 takes about one second.
      if (fov > _targetFieldOfView + 1.0f) {
        cam->SetFieldOfView(fov - speed * dt);
      } else if (fov < _targetFieldOfView - 1.0f) {
        cam->SetFieldOfView(fov + speed * dt);
      } else {
        cam->SetFieldOfView(_targetFieldOfView);
      }
    }
  }
  GroundLook();
  // A tiny idle drift of at most 0.01 degrees on each axis, added to the eased angles and never
  // accumulated in them.
  extraXVal = std::sin(Time::time()) / 100.0f;
  extraYVal = std::cos(Time::time()) / 100.0f;
  // Covers a share of the remaining gap: with a step of 0.02 seconds, 8 percent. GroundLook
  // changes rotationX without wrapping it, so easing does not jump at a full turn.
  FinalRotWithLerp.x = mathf::Lerp(FinalRotWithLerp.x, rotationX, dt * 4.0f);
  FinalRotWithLerp.y = mathf::Lerp(FinalRotWithLerp.y, rotationY, dt * 4.0f);
  FinalRotWithLerp.z = 0.0f;
  transform()->SetLocalRotation(
      quat::Euler(extraXVal - FinalRotWithLerp.y, FinalRotWithLerp.x + extraYVal, 0.0f));
  if (!IsThrowinggrenade && _Camera && Thiscam) _Camera->SetFieldOfView(Thiscam->fieldOfView());
}

void CameraControllesAssaults::GroundLook() {
  const std::vector<Touch>& touches = Input::touches();
  const float f = _targetFieldOfView;
  const float n = static_cast<float>(touches.size());
  for (int i = 0; i < static_cast<int>(touches.size()); ++i) {
    const Touch& touch = touches[static_cast<size_t>(i)];
    // A touch that reaches the joystick is left out of aiming by its index, and stays out after
    // sliding off the stick, until it ends or is cancelled.
    if (Held(touch.phase) && ElementUnder(touch.position, {"Joystick"})) Ignorevalue = i;
    if (i != Ignorevalue) {
      screenSize = static_cast<float>(std::max(Screen::width, Screen::height));
      if (screenSize <= 0.0f) continue;
      touchDeltaPosition = touch.deltaPosition;
      touchDeltaPercentage = touchDeltaPosition / screenSize;
      // Movement is a fraction of the longer screen side, so aiming feels alike across
      // resolutions. With f 40, one touch and a table entry of 100, the rate is 50, and a drag
      // over a tenth of that side turns 5 degrees. A narrower view turns more slowly: f 20 halves
      // it.
      const float rate = (f / 40.0f) * (n * 0.5f) * LookRate();
      rotationX += touchDeltaPercentage.x * rate;
      rotationY += touchDeltaPercentage.y * rate;
    } else if (Ignorevalue >= 0 && Over(touch.phase)) {
      Ignorevalue = -1;
    }
    // The pitch limits shift with the zoom target: at f 40 they are _minYAngle + 1 and _maxYAngle
    // + 2.
    rotationY = mathf::Clamp(rotationY, _minYAngle + f / 40.0f, _maxYAngle + f / 20.0f);
    // On the tutorial's step 0, compares a touch's latest movement with the one it began with, not
    // the length of the whole drag; a difference above 10 reports that the camera moved.
    if (_Tutorialref && _Tutorialref->count == 0) {
      if (touch.phase == TouchPhase::kBegan) {
        tutorialFirstDelta_ = touch.deltaPosition;
      } else if (touch.phase == TouchPhase::kMoved &&
                 Magnitude(touch.deltaPosition - tutorialFirstDelta_) > 10.0f) {
        _Tutorialref->OnAimCameraMoved();
      }
    }
  }
}

// ---------------------------------------------------------------- orbit camera

void MouseOrbitImproved::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  const Vector3 angles = transform()->eulerAngles();
  // The names cross over: x holds the turn about the vertical axis and y the pitch, matching
  // Euler(y, x, 0) in LateUpdate.
  x = angles.y;
  y = angles.x;
  Speedofcam = 0.0f;
  Input::SetMultiTouchEnabled(true);
  yMinLimit = 5.0f;
  // Equal limits pin the distance, so the scroll wheel has no effect until they differ.
  distanceMin = distanceMax = 10.0f;
  isRotatenow = false;
  IsTutorial = IsRestrictCamera = static_cast<bool>(battle::Tutorial::Obj);
  Rotate();
}

void MouseOrbitImproved::LateUpdate() {
  const float dt = Time::deltaTime();
  const float fall = _Playerrigidbody ? Magnitude(_Playerrigidbody->velocity()) : 0.0f;
  // Faster falls tighten the follow: a speed of 30 gives 5, while anything under 12 gives the
  // floor of 2. A Flycount of 1 overrides this with 4 and pulls the camera back to 15.
  Desiredcamspeed = std::max(fall / 6.0f, 2.0f);
  if (_Playerflycontroller && _Playerflycontroller->Flycount == 1) {
    Desiredcamspeed = 4.0f;
    distanceMin = distanceMax = 15.0f;
  }
  Speedofcam = mathf::Lerp(Speedofcam, Desiredcamspeed, dt);
  const Quaternion orbit = quat::Euler(y, x, 0.0f);
  distance = mathf::Clamp(distance - 5.0f * Input::GetAxis("Mouse ScrollWheel"), distanceMin,
                          distanceMax);
  if (target) {
    // The goal lies `distance` behind the target along the orbit's own axis. Clamping the
    // position's share to 1 keeps a long frame from overshooting it.
    const Vector3 goal = orbit * Vector3(0.0f, 0.0f, -distance) + target->position();
    transform()->SetRotation(quat::Slerp(transform()->rotation(), orbit, Speedofcam * dt));
    transform()->SetPosition(Lerp(transform()->position(), goal, mathf::Clamp01(Speedofcam * dt)));
  }
  // Runs after the move, so this frame's touches turn the orbit on the next one.
  SkydiveLook();
}

void MouseOrbitImproved::SkydiveLook() {
  const std::vector<Touch>& touches = Input::touches();
  for (int i = 0; i < static_cast<int>(touches.size()); ++i) {
    const Touch& touch = touches[static_cast<size_t>(i)];
    if (touch.phase == TouchPhase::kBegan) {
      isRotatenow = true;
      Xdiff = touch.deltaPosition.x;
      Ydiff = touch.deltaPosition.y;
    }
    if (isRotatenow) {
      // Both flags must be set to hold the camera; clearing IsRestrictCamera lets it turn while a
      // tutorial is present.
      if (IsTutorial && IsRestrictCamera) return;
      if (ElementUnder(touch.position, {"Flyjoystick", "Joystickcircle"})) Ignorevalue = i;
      if (i != Ignorevalue) Rotate();
    }
    if (Over(touch.phase)) {
      isRotatenow = false;
      Ignorevalue = -1;
    }
  }
}

// The turn grows with distance but the pitch does not, and positive y movement lowers the pitch.
// The final clamp also keeps the angle from OnEnable within the limits.
void MouseOrbitImproved::Rotate() {
  for (const Touch& touch : Input::touches()) {
    x += touch.deltaPosition.x * xSpeed * distance * 0.004f;
    y += touch.deltaPosition.y * ySpeed * -0.006f;
  }
  if (y < -360.0f) y += 360.0f;
  if (y > 360.0f) y -= 360.0f;
  y = mathf::Clamp(y, yMinLimit, yMaxLimit);
}

// ---------------------------------------------------------------- follow camera

void Followplayercharacter::LateUpdate() {
  // A body moving at 10 gives a speed of 2, which closes 4 percent of the gap in a 0.02 second
  // frame. At Flycount 0 a motionless body still gets 0.5, so the camera goes on closing in.
  speed = Playerrigidbody ? Magnitude(Playerrigidbody->velocity()) / 5.0f : 0.0f;
  if (_playerflycontroller) {
    if (_playerflycontroller->Flycount == 1) speed = 5.0f;
    if (_playerflycontroller->Flycount == 0 && speed == 0.0f) speed = 0.5f;
  }
  if (Followobj) {
    transform()->SetPosition(Lerp(transform()->position(), Followobj->position(),
                                  mathf::Clamp01(speed * Time::deltaTime())));
  }
  // Aims after the move, so the direction is taken from the new position.
  if (Lookobj) transform()->LookAt(*Lookobj);
}

// ---------------------------------------------------------------- mouse-look camera

void CameraController::Awake() {
  if (activeObject) activeObject->SetActive(true);
  if (Camera* main = Camera::main()) mainCamera = main->gameObject();
  if (mainCamera) startPosition = mainCamera->transform().localPosition();
  initialDuration = shakeDuration;
}

void CameraController::Update() {
  const float mx = Input::GetAxis("Mouse X");
  const float my = Input::GetAxis("Mouse Y");
  const float s = mouseSensitivity;
  Vector3 angles = transform()->eulerAngles();
  // Euler angles read back as 0..360, so the limit is checked on a separate running pitch from -90
  // to 90. At 85, a change of 10 gives 95 and is held at 90; the lower limit is written as 270,
  // the same angle as -90.
  xAxisClamp -= my * s;
  if (xAxisClamp > 90.0f) {
    xAxisClamp = 90.0f;
    angles.x = 90.0f;
  } else if (xAxisClamp < -90.0f) {
    xAxisClamp = -90.0f;
    angles.x = 270.0f;
  } else {
    angles.x -= my * s;
  }
  transform()->SetEulerAngles({angles.x, angles.y, 0.0f});
  // Sideways movement turns the body, while this transform takes only the pitch.
  if (playerBody) {
    const Vector3 body = playerBody->eulerAngles();
    playerBody->SetEulerAngles({body.x, body.y + mx * s, body.z});
  }

  const Vector3 here = transform()->position();
  // Any tagged blast within 25 units starts the shake, and one still near when a shake ends starts
  // the next.
  for (GameObject* blast : GameObject::FindGameObjectsWithTag("Explosion")) {
    if (Distance(blast->transform().position(), here) < 25.0f) canShake = true;
  }
  if (!canShake || !mainCamera) return;
  if (shakeDuration > 0.0f) {
    // Each offset is taken from the resting position, not the last one, so the camera cannot
    // wander off. A shakeDuration of 1 with a slowdownAmount of 2 lasts half a second.
    mainCamera->transform().SetLocalPosition(startPosition + Random::insideUnitSphere() * shakePower);
    shakeDuration -= Time::deltaTime() * slowdownAmount;
  } else {
    canShake = false;
    shakeDuration = initialDuration;
    mainCamera->transform().SetLocalPosition(startPosition);
  }
}

// ---------------------------------------------------------------- zoom slider

void ZoomScript::Awake() { myScript = this; }

void ZoomScript::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  Input::SetMultiTouchEnabled(true);
  // Worked out once, so later changes to Height_Min or Height_Max do not reach it.
  Height_Total = Height_Max - Height_Min;
}

void ZoomScript::Update() {
  if (!Touch_Enable) return;
  if (Camera* main = Camera::main(); main && SliderObj && Height_Total > 0.0f) {
    const Vector3 p = main->ScreenToViewportPoint(Input::mousePosition());
    Pos_Touch = p;
    if (p.y >= Height_Min && p.y <= Height_Max) {
      const float height = SliderObj->position().y;
      // Read from the slider's height before it moves to the touch, so a drag shows in ZoomValue
      // one update later. With limits 0 and 0.5, a height of 0.25 gives 2 x (0.5 x 0.5 x 10) = 5;
      // fractions are cut off.
      ZoomValue = static_cast<int>(2.0f * ((height - Height_Min) / Height_Total * Height_Max * 10.0f));
      SliderObj->SetPosition({SliderObj->position().x, p.y, 10.0f});
    }
  }
  if (Input::GetMouseButtonUp(0)) Touch_Enable = false;
}

// ---------------------------------------------------------------- gun sway

void WeaponSway::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  // The resting position that each sway is measured from and returns to.
  def = transform()->localPosition();
}

void WeaponSway::Update() {
  const float mx = Input::GetAxis("Mouse X");
  const float my = Input::GetAxis("Mouse Y");
  const float dt = Time::deltaTime();
  // The gun shifts against the mouse movement, up to maxAmount: with amount 0.02 and maxAmount
  // 0.06, a movement of 5 gives -0.1, held at -0.06. With no movement the target is `def` again.
  const float ox = mathf::Clamp(-mx * amount, -maxAmount, maxAmount);
  const float oy = mathf::Clamp(-my * amount, -maxAmount, maxAmount);
  transform()->SetLocalPosition(
      Lerp(transform()->localPosition(), def + Vector3(ox, oy, 0.0f), mathf::Clamp01(dt * Smooth)));
  transform()->SetLocalRotation(quat::Slerp(transform()->localRotation(),
                                            quat::Euler(my * tiltAngle, 0.0f, mx * tiltAngle),
                                            dt * SmoothRotation));
}

// ---------------------------------------------------------------- player marker

void Setplayerposition::OnEnable() {
  if (!firstEnable_) return;
  // Cleared before the player is looked up, so if there is none at the first enable, later enables
  // do not place one.
  firstEnable_ = false;
  if (playercontroller::Obj) {
    playercontroller::Obj->transform()->SetPosition(transform()->position());
  }
}

}  // namespace player
