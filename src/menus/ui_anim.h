// Entrance and idle effects for interface elements and props. Each component animates only the
// object it sits on and restarts its effect every time that object is switched on, so a page
// or popup that is shown again plays its entrance again. Set the fields before the object is
// first switched on (or between switching it off and on); they are read at each enabling.
//
//   MoveTweenAnim       slides the object in from a distance to where it stands
//   ScaleTweenAnim      grows it from nothing to a given scale (optionally only once)
//   LoopScaleTweenAnim  pulses its scale back and forth for as long as it is on
//   Buttonanim          pops a button in from nothing after a delay
//   BlinkingText        shows its Text for half of every second
//   Rotateobject        spins it steadily about its own forward axis
//   FadeAway            fades its mesh away over 10 s, then destroys it
//   PageSlide           plays a menu page's "Setin" and "Setout": in from the right, out to
//                       the left
//
// The tweened ones hand the moves to the tweening package (platform/tween): any tween an
// effect starts stops when the object is destroyed, and the effects stop (Tween::Stop) the
// object's running tweens before starting their own.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/core.h"
#include "platform/tween/tween.h"

namespace platform {
class Animator;
class Text;
struct Material;
}  // namespace platform

namespace menus {

// Slides the object in from `defaultValue` units away along one axis to its resting place.
// The resting place is the local position at the first enabling (or `_InitialPosition`, when
// a scene sets it to something other than the origin); every enabling first puts the object
// back there, so an element switched off half-way slides in again from the full distance.
// On an interface element (an object with a RectTransform) the slide runs in its parent's
// layout pixels; on any other object in world units.
class MoveTweenAnim : public platform::Component {
 public:
  enum MoveMode { Up = 0, Down = 1, Left = 2, Right = 3 };  // the side it comes from

  MoveMode _moveMode = Up;
  float moveTime = 0.5f;   // seconds of the slide, >= 0
  float moveDelay = 0.0f;  // seconds before the slide starts (it waits at its start), >= 0
  float defaultValue =
      1000.0f;  // distance it comes from: pixels on interface elements, else metres
  // Resting place, local to the parent; (0, 0, 0) until the first enabling records it.
  platform::Vector3 _InitialPosition{0.0f};
  platform::EaseType tweenType = platform::EaseType::kSpring;

 protected:
  void OnEnable() override;

 private:
  bool recorded_ = false;  // the resting place is known (it may be the origin itself)
};

// Grows the object from scale 0 (on x and y) to `DefaultScaleValue` at each enabling. With
// `IsAnimOncePerSceneActive` only the first enabling in the component's lifetime plays it;
// later ones leave the object as it is.
class ScaleTweenAnim : public platform::Component {
 public:
  float AnimTime = 0.5f;                      // seconds of the growth, >= 0
  float AnimDelay = 0.0f;                     // seconds it waits at scale 0 first, >= 0
  platform::Vector3 DefaultScaleValue{1.0f};  // local scale it ends at
  platform::EaseType tweenType = platform::EaseType::kSpring;
  bool IsAnimOncePerSceneActive = false;
  int32_t Animcount = 0;  // pop-ins played so far

 protected:
  void OnEnable() override;
};

// Pulses the object's local scale between 1 and (`_xx`, `_yy`) for as long as it is on,
// starting `_delay` seconds after each enabling (scale 1 until then).
class LoopScaleTweenAnim : public platform::Component {
 public:
  float _xx = 1.1f;     // scale at the far end of a pass, x
  float _yy = 1.1f;     // and y (z stays 1)
  float _time = 0.5f;   // seconds per pass, >= 0
  float _delay = 0.0f;  // seconds after enabling before the first pass, >= 0
  platform::EaseType _easetype = platform::EaseType::kLinear;
  platform::LoopType _looptype = platform::LoopType::kPingPong;

  // Starts the pulse from scale 1 (called `_delay` seconds after enabling).
  void StartAnim();

 protected:
  void OnEnable() override;
};

// Pops a button in: `delayvalue` seconds after each enabling it grows from scale 0 (x and y)
// to the scale it had when created, in 0.5 s with an overshoot. Switched off, it returns to
// that scale at once, so a half-finished pop never sticks.
class Buttonanim : public platform::Component {
 public:
  float delayvalue = 1.0f;               // seconds before the pop, >= 0
  platform::Vector3 Initialscale{1.0f};  // recorded when the object is first switched on

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Blinks the Text on its object: the text is switched on once `timer` reaches 0.5 s and off
// when it reaches 1 s, when the count starts again. Start the Text switched off to have it
// hidden in the first half-second too.
class BlinkingText : public platform::Component {
 public:
  float timer = 0.0f;  // seconds into the current blink

 protected:
  void Awake() override;
  void Update() override;

 private:
  platform::Ref<platform::Text> text_;
};

// Spins the object about its own forward axis at `speed` degrees per second; `direction`
// reverses it (read at each enabling).
class Rotateobject : public platform::Component {
 public:
  float speed = 5.0f;  // degrees per second
  bool direction = false;
  float directionmodifier = 1.0f;  // +1 or -1, set from `direction` at each enabling

 protected:
  void OnEnable() override;
  void Update() override;
};

// Fades the object's mesh away and removes it: from its first frame the alpha of its
// MeshRenderer's own material drops by one tenth per second, and the object is destroyed
// 10 s after that first frame.
class FadeAway : public platform::Component {
 public:
  // The renderer's own material (its other users are not faded), taken at the first enabling;
  // empty when the object has no MeshRenderer.
  std::shared_ptr<platform::Material> mat;

  static constexpr float kLifetime = 10.0f;  // seconds from the first frame to destruction

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool materialTaken_ = false;
  bool destroyRequested_ = false;
};

// The slide behind a menu page's two animation triggers: "Setin" brings the page in from one
// page width to the right to its resting place, "Setout" sends it one page width off to the
// left. The triggers are read from the Animator on the same object after the frame's updates,
// as a state machine takes them; when both are pending the one fired last plays. Switched off,
// the page is put back at rest, so every show slides in from the same place.
class PageSlide : public platform::Component {
 public:
  float slideTime = 0.25f;  // seconds of either slide, >= 0

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void SlideIn();
  void SlideOut();
  platform::Ref<platform::Animator> anim_;
  platform::Vector2 rest_{0.0f};  // anchored position at rest
};

}  // namespace menus
