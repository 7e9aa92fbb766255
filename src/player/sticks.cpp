/*
 * Turns pointer events on a stick's background into a direction vector and a knob position. A
 * press runs the drag code at once, then marks the stick as moving and records the touch id; a
 * release undoes all three. The concrete sticks supply the statics through SetMoving and
 * SetFingerid, so each keeps its own state.
 */
#include "player/sticks.h"

#include "battle/tutorial.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace player {

using namespace platform;

bool Flycontroljoystick::isJoystickmoving = false;
int Flycontroljoystick::Fingerid = -1;
int Flycontroljoystick::Fingerid1 = -1;
bool Virtualjoystick::isJoystickmoving = false;
int Virtualjoystick::Fingerid = -1;
int Virtualjoystick::Fingerid1 = -1;

int LastTouchFingerId(int fallback) {
  int id = fallback;
  for (const Touch& touch : Input::touches()) id = touch.fingerId;
  return id;
}

float StickBase::Horizontal() const {
  return inputvector.x != 0.0f ? inputvector.x : Input::GetAxis("Horizontal");
}

float StickBase::Vertical() const {
  return inputvector.z != 0.0f ? inputvector.z : Input::GetAxis("Vertical");
}

void StickBase::TakeBackground() {
  if (auto* own = GetComponent<Image>()) Bgimage = own;
}

void StickBase::TakeTutorial() {
  if (battle::Tutorial::Obj) _Tutorialref = battle::Tutorial::Obj;
}

void StickBase::Centre() {
  inputvector = Vector3(0.0f);
  if (Joystickimage) Joystickimage->rectTransform()->SetAnchoredPosition({0.0f, 0.0f});
}

void StickBase::OnDrag(PointerEventData& data) {
  // While the tutorial blocks the stick, a drag also recentres it, so no earlier deflection
  // lingers.
  if (_Tutorialref && _Tutorialref->Disablejoystick) {
    Centre();
    return;
  }
  if (!Bgimage) return;
  RectTransform* bg = Bgimage->rectTransform();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*bg, data.position,
                                                               data.pressEventCamera.get(), local)) {
    return;
  }
  const Vector2 size = bg->rect().size();
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  // With the pivot at the bottom-right corner, local x runs from -width to 0 and y from 0 to
  // height. On a 200 by 200 background, (-50, 100) gives a = -0.25 and b = 0.5, hence x = 0.5 and
  // z = 0, and the knob moves to (50, 0).
  const float a = local.x / size.x;
  const float b = local.y / size.y;
  inputvector = Vector3(2.0f * a + 1.0f, 0.0f, 2.0f * b - 1.0f);
  if (Magnitude(inputvector) > 1.0f) inputvector = Normalized(inputvector);
  if (Joystickimage) {
    Joystickimage->rectTransform()->SetAnchoredPosition(
        {inputvector.x * size.x / 2.0f, inputvector.z * size.y / 2.0f});
  }
}

void StickBase::OnInitializePotentialDrag(PointerEventData& data) {
  data.useDragThreshold = false;  // the stick follows the finger from the first pixel
}

void StickBase::OnPointerDown(PointerEventData& data) {
  OnDrag(data);
  SetMoving(true);
  // Without a touch in the list, as with a mouse, the id stays -1.
  SetFingerid(LastTouchFingerId(-1));
  if (_Tutorialref) _Tutorialref->OnStickPressed();
}

void StickBase::OnPointerUp(PointerEventData&) {
  Centre();
  SetMoving(false);
  SetFingerid(-1);
}

void Flycontroljoystick::Start() {
  TakeBackground();
  TakeTutorial();
}

void Virtualjoystick::Awake() { battle::Published<battle::TouchInputLink>::Set(this, this); }

void Virtualjoystick::OnEnable() {
  // The background is taken on the first enable only; later ones keep the reference.
  if (!firstEnable_) return;
  firstEnable_ = false;
  TakeBackground();
}

void Virtualjoystick::Start() { TakeTutorial(); }

void Virtualjoystick::OnDestroy() { battle::Published<battle::TouchInputLink>::Clear(this); }

void Virtualjoystick::StoreFingerId1() { Fingerid1 = LastTouchFingerId(Fingerid1); }

}  // namespace player
