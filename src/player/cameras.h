// The player's cameras: the ground aim camera with its look rules and field-of-view easing,
// the skydive orbit camera, and the small helpers (smoothed follow camera, mouse-look camera
// with explosion shake, drag-to-zoom slider, pointer-driven gun sway, player placement).
// Angles in degrees, distances in metres, times in game seconds.
#pragma once

#include <array>

#include "platform/core/core.h"
#include "weapons/gun_look.h"

namespace platform {
class Camera;
class Rigidbody;
}  // namespace platform
namespace battle {
class Tutorial;
}

namespace player {

class Playerflycontroller;

// The ground aim camera, on the ground player's look camera. Runs in physics steps and stands
// still while the game is paused or once Ignorenow is set.
class CameraControllesAssaults : public platform::Component {
 public:
  static platform::Ref<CameraControllesAssaults> myScript;  // the live aim camera
  static float _targetFieldOfView;  // target field of view; 60 when first enabled
  static float speed;               // field-of-view change, degrees per second; 20
  static bool IsThrowinggrenade;    // a grenade throw holds _Camera's field of view

  // Look rates per sensitivity step 0..10.
  static constexpr std::array<int, 11> Sensitivityvalues{200, 300, 500, 600, 700, 800,
                                                         850, 900, 950, 1000, 1050};

  platform::Ref<platform::Camera> _targetCamera;  // eased towards _targetFieldOfView
  platform::Ref<platform::Camera> _Camera;        // copies Thiscam's field of view each step
  platform::Ref<platform::Camera> Thiscam;
  bool Ignorenow = false;  // look frozen (the final-kill camera)
  float rotationX = 0.0f;  // accumulated yaw input
  float rotationY = 0.0f;  // accumulated pitch input, clamped
  float _minYAngle = -60.0f, _maxYAngle = 60.0f;
  int Ignorevalue = -1;    // index in the touch list of the finger on a stick, -1 when none
  float screenSize = 0.0f;  // larger screen side, pixels
  platform::Vector2 touchDeltaPosition{0.0f}, touchDeltaPercentage{0.0f};
  platform::Vector3 FinalRotWithLerp{0.0f};
  float extraXVal = 0.0f, extraYVal = 0.0f;  // idle sway
  bool zoomMode = false;
  int _targetZoomVal = 60;  // base field of view of the zoom toggle
  platform::Ref<battle::Tutorial> _Tutorialref;

  void ZoomCamera();
  void ExtraZoom();
  void ButtonEventDown(platform::Vector2) {}

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void GroundLook();
  bool firstEnable_ = true;
  platform::Vector2 tutorialFirstDelta_{0.0f};
};

// The skydive orbit camera: circles the falling player, trailing 10 m behind in free fall and
// 15 m under the parachute.
class MouseOrbitImproved : public platform::Component {
 public:
  static bool isRotatenow;  // a look drag is in progress
  platform::Ref<platform::Transform> target;
  float distance = 5.0f;
  float xSpeed = 120.0f, ySpeed = 120.0f;
  float yMinLimit = -20.0f, yMaxLimit = 80.0f;
  float distanceMin = 0.5f, distanceMax = 15.0f;
  float Speedofcam = 5.0f;
  float Desiredcamspeed = 8.0f;
  float x = 0.0f, y = 0.0f;  // yaw and pitch
  int Ignorevalue = -1;
  bool IsTutorial = false, IsRestrictCamera = false;
  float Xdiff = 0.0f, Ydiff = 0.0f;
  platform::Ref<platform::Rigidbody> _Playerrigidbody;
  platform::Ref<Playerflycontroller> _Playerflycontroller;

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void SkydiveLook();
  void Rotate();
  bool firstEnable_ = true;
};

// A smoothed follow camera for the skydive.
class Followplayercharacter : public platform::Component {
 public:
  platform::Ref<platform::Transform> Followobj, Lookobj;
  platform::Ref<platform::Rigidbody> Playerrigidbody;
  platform::Ref<Playerflycontroller> _playerflycontroller;
  float speed = 0.0f;

 protected:
  void LateUpdate() override;
};

// A mouse-look camera that shakes near explosions.
class CameraController : public weapons::GunLook {
 public:
  platform::Ref<platform::Transform> playerBody;
  float mouseSensitivity = 2.0f;
  platform::Ref<platform::GameObject> activeObject;
  float shakePower = 0.2f, shakeDuration = 1.0f, slowdownAmount = 1.0f;
  platform::Ref<platform::GameObject> mainCamera;
  platform::Vector3 startPosition{0.0f};
  float initialDuration = 0.0f;
  float xAxisClamp = 0.0f;  // accumulated pitch, -90..90

 protected:
  void Awake() override;
  void Update() override;
};

// Drag-to-zoom slider: the pointer's viewport height between Height_Min and Height_Max picks
// the zoom value.
class ZoomScript : public platform::Component {
 public:
  static platform::Ref<ZoomScript> myScript;
  platform::Ref<platform::Transform> SliderObj;
  float Height_Min = 0.2f, Height_Max = 0.8f;  // viewport heights, 0..1
  float Height_Total = 0.0f;
  bool Touch_Enable = false;  // set by the interface while the slider is held
  platform::Vector3 Pos_Touch{0.0f};
  int ZoomValue = 0;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  bool firstEnable_ = true;
};

// Sways a gun model against the pointer's motion.
class WeaponSway : public platform::Component {
 public:
  float amount = 0.02f, maxAmount = 0.03f, Smooth = 3.0f, SmoothRotation = 2.0f, tiltAngle = 2.0f;
  platform::Vector3 def{0.0f};  // rest position

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool firstEnable_ = true;
};

// A marker that moves the ground player to itself when first enabled.
class Setplayerposition : public platform::Component {
 protected:
  void OnEnable() override;

 private:
  bool firstEnable_ = true;
};

}  // namespace player
