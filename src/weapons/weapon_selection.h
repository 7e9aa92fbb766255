// Shows one gun of the first-person set at a time. The guns are the children of this object, in
// order; child 0 is the unarmed entry. Wheel down/up steps through them (wrapping), 0 picks the
// unarmed entry, 1 to 7 pick that child; the wheel and the number keys are ignored while a
// pointer button or Left Shift is held down.
#pragma once

#include "platform/core/core.h"

namespace weapons {

class WeaponSelection : public platform::Component {
 public:
  int selectedWeapon = -1;   // child index; -1 before the first selection
  bool showUnarmed = true;   // picks child 0 until the player chooses another gun
  bool keyIsPressed = false;

  // Switches the selected child on and runs Deactivation on every other child's gun.
  void SelectWeapon();

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace weapons
