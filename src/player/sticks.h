// The two on-screen sticks: the skydive stick (Flycontroljoystick) and the ground movement
// stick (Virtualjoystick). Both turn a finger on their background image into a vector whose x
// is the sideways value and whose z is the forward value, each in -1..1 (length at most 1).
#pragma once

#include "battle/links.h"
#include "platform/core/core.h"
#include "platform/ui/event_system.h"

namespace platform {
class Image;
}
namespace battle {
class Tutorial;
}

namespace player {

// Shared drag, press and release rules of both sticks. The background's pivot is expected at
// its bottom-right corner; the knob is a child anchored at the background's centre.
class StickBase : public platform::Component,
                  public platform::IPointerDownHandler,
                  public platform::IPointerUpHandler,
                  public platform::IInitializePotentialDragHandler,
                  public platform::IDragHandler {
 public:
  platform::Ref<platform::Image> Bgimage;        // the background; taken from its own object
  platform::Ref<platform::Image> Joystickimage;  // the knob
  platform::Vector3 inputvector{0.0f};           // x sideways, z forward; y stays 0
  platform::Ref<battle::Tutorial> _Tutorialref;  // the ground tutorial, when there is one

  // Stick x and z; when exactly 0, the keyboard or pad axes "Horizontal" / "Vertical".
  float Horizontal() const;
  float Vertical() const;

  void OnPointerDown(platform::PointerEventData& data) override;
  void OnPointerUp(platform::PointerEventData& data) override;
  void OnInitializePotentialDrag(platform::PointerEventData& data) override;
  void OnDrag(platform::PointerEventData& data) override;

 protected:
  void TakeBackground();
  void TakeTutorial();
  // The finger-id statics of the concrete stick.
  virtual void SetMoving(bool moving) = 0;
  virtual void SetFingerid(int id) = 0;

 private:
  void Centre();
};

// The skydive stick.
class Flycontroljoystick : public StickBase {
 public:
  static bool isJoystickmoving;  // a finger is on the stick
  static int Fingerid;           // touch id of that finger, -1 when none
  static int Fingerid1;          // kept for the interface layer; nothing reads it

 protected:
  void Start() override;
  void SetMoving(bool moving) override { isJoystickmoving = moving; }
  void SetFingerid(int id) override { Fingerid = id; }
};

// The ground movement stick; also records the finger on the fire button.
class Virtualjoystick : public StickBase, public battle::TouchInputLink {
 public:
  static bool isJoystickmoving;  // false at process start
  static int Fingerid;           // -1 at process start and after release
  static int Fingerid1;          // finger on the fire button; -1 when none

  // Fingerid1 := the id of the last touch of the touch list (unchanged when there is none).
  void StoreFingerId1() override;
  void ResetFingerId1() override { Fingerid1 = -1; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  void SetMoving(bool moving) override { isJoystickmoving = moving; }
  void SetFingerid(int id) override { Fingerid = id; }

 private:
  bool firstEnable_ = true;
};

// The id of the last touch in the platform's touch list, or `fallback` when there is none.
int LastTouchFingerId(int fallback);

}  // namespace player
