/*
 * Runs the two teaching aids of level 1: timed flight hints, and a ground tutorial that first
 * locks the controls and then hands them back step by step. The ground part is driven from
 * outside: reports of aim and stick input move `count` from 0 to 1 and then, after a delay, to 2,
 * while other callers trigger the later steps directly. Each step shows one hint text and opens
 * the control it asks for. Enabelallbuttons lifts the remaining locks and brings in the level's
 * opponents.
 */
#include "battle/tutorial.h"

#include "battle/level_placement.h"
#include "battle/uicontrol.h"
#include "platform/ui/graphic.h"

namespace battle {

using platform::Image;
using platform::Ref;

Ref<Tutorialnew> Tutorialnew::Obj;
Ref<Tutorial> Tutorial::Obj;

// ---------------------------------------------------------------- flight hints

void Tutorialnew::Awake() {
  if (UIcontrol::Levelselected != 1) {
    gameObject()->SetActive(false);
    return;
  }
  Obj = this;
}

void Tutorialnew::OnEnable() {
  // `scheduled_` is never cleared, so switching the object off and on again does not schedule the
  // hint a second time.
  if (scheduled_ || UIcontrol::Levelselected != 1) return;
  scheduled_ = true;
  Invoke(&Tutorialnew::ShowFlycontrolset, 3.0f);
}

void Tutorialnew::OnDisable() {
  if (Bgobj) Bgobj->SetActive(false);
}

void Tutorialnew::ShowFlycontrolset() {
  if (Flycontrolset) Flycontrolset->SetActive(true);
}
void Tutorialnew::Hideflycontrolset() {
  if (Flycontrolset) Flycontrolset->SetActive(false);
}
void Tutorialnew::Showshootcontrolset() {
  if (Bgobj) Bgobj->SetActive(true);
  if (Shootcontrolset) Shootcontrolset->SetActive(true);
}
void Tutorialnew::Hideshootcontrolset() {
  if (Shootcontrolset) Shootcontrolset->SetActive(false);
  // Switching the object off also triggers OnDisable, which takes Bgobj away.
  gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- ground tutorial

namespace {
void Clickable(const Ref<Image>& image, bool on) {
  if (image) image->SetRaycastTarget(on);
}
}  // namespace

// A hidden control hides its label and icon with it, and shows them again with it.
void Tutorial::Showcontrol(const Ref<Image>& image, bool on) {
  if (!image) return;
  image->SetEnabled(on);
  for (platform::Transform* child : image->gameObject()->transform().children()) {
    child->gameObject()->SetActive(on);
  }
}

void Tutorial::Awake() { gameObject()->SetActive(false); }

void Tutorial::OnEnable() {
  // The locks are applied once; a later re-enable must not take back controls the player has
  // already been given.
  if (!firstEnable_) return;
  firstEnable_ = false;
  for (auto* b : {&Pausebtn, &Joystickbtn, &Shootbtn, &Zoombtn, &Crouchbtn, &Jumpbtn}) {
    Clickable(*b, false);
  }
  Showcontrol(Jumpbtn, false);
  Showcontrol(Crouchbtn, false);
  Enabletexts(0);
}

void Tutorial::Enabletexts(int Num) {
  // Hiding comes first, so an index out of range leaves no hint on screen, only the log line.
  Disablealltexts();
  if (Num >= 0 && Num < static_cast<int>(Alltutorialtexts.size())) {
    if (auto& text = Alltutorialtexts[static_cast<size_t>(Num)]) text->SetActive(true);
  } else {
    platform::log::Error("Tutorial: no hint text {} (the scene holds {})", Num,
                         Alltutorialtexts.size());
  }
  if (Num == 3) Clickable(Zoombtn, true);
}

void Tutorial::Disablealltexts() {
  for (auto& text : Alltutorialtexts) {
    if (text) text->SetActive(false);
  }
}

void Tutorial::Enableshootnow() {
  Enabletexts(2);
  // Leaving 1 makes OnStickPressed ignore further presses; the stick then stays blocked until
  // Enabelallbuttons.
  count = 2;
  Clickable(Shootbtn, true);
  Disablejoystick = true;
}

void Tutorial::Enablezoomoutbutton() {
  Enabletexts(4);
  count = 4;
  Clickable(Zoombtn, true);
}

void Tutorial::EnableCrouchbutton() {
  Showcontrol(Crouchbtn, true);
  Clickable(Crouchbtn, true);
}

void Tutorial::Enabelallbuttons() {
  for (auto* b : {&Pausebtn, &Joystickbtn, &Shootbtn, &Zoombtn, &Crouchbtn, &Jumpbtn}) {
    Clickable(*b, true);
  }
  Showcontrol(Jumpbtn, true);
  Showcontrol(Crouchbtn, true);
  Disablejoystick = false;
  if (Levelshandler::Obj && Levelshandler::Obj->Level1players) {
    Levelshandler::Obj->Level1players->SetActive(true);
  }
}

void Tutorial::OnAimCameraMoved() {
  // Only the first camera movement counts: it sets 1, and later calls return here.
  if (count != 0) return;
  count = 1;
  Enabletexts(1);
}

void Tutorial::OnStickPressed() {
  if (count != 1) return;
  Invoke(&Tutorial::Enableshootnow, 3.0f);
}

}  // namespace battle
