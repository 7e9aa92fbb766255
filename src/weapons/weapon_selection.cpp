/*
 * Keeps one child of this object selected as the current weapon. Update turns wheel and number
 * keys into a child index and calls SelectWeapon only when that index changed. Child 0 is the
 * unarmed choice, and showUnarmed holds the selection there until the wheel or a number key clears
 * it.
 */
#include "weapons/weapon_selection.h"

#include "platform/input/input.h"
#include "weapons/gun_controller.h"

namespace weapons {

using namespace platform;

// Applies the initial index, which Update would not do because it reacts to changes.
void WeaponSelection::Start() { SelectWeapon(); }

void WeaponSelection::Update() {
  const int previous = selectedWeapon;
  const int count = transform()->childCount();
  if (Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1) ||
      Input::GetKeyDown(KeyCode::kLeftShift)) {
    keyIsPressed = true;
  }
  if (Input::GetMouseButtonUp(0) || Input::GetMouseButtonUp(1) ||
      Input::GetKeyUp(KeyCode::kLeftShift)) {
    keyIsPressed = false;
  }
  const float wheel = Input::GetAxis("Mouse ScrollWheel");
  if (wheel < 0.0f && !keyIsPressed) {
    showUnarmed = false;
    // Wraps around: with 4 children, 3 is followed by 0.
    selectedWeapon = selectedWeapon >= count - 1 ? 0 : selectedWeapon + 1;
  }
  if (wheel > 0.0f && !keyIsPressed) {
    showUnarmed = false;
    selectedWeapon = selectedWeapon <= 0 ? count - 1 : selectedWeapon - 1;
  }
  if (Input::GetKeyDown(KeyCode::kAlpha0) || Input::GetKeyDown(KeyCode::kKeypad0) || showUnarmed) {
    selectedWeapon = 0;
  }
  constexpr KeyCode kRow[] = {KeyCode::kAlpha1, KeyCode::kAlpha2, KeyCode::kAlpha3, KeyCode::kAlpha4,
                              KeyCode::kAlpha5, KeyCode::kAlpha6, KeyCode::kAlpha7};
  constexpr KeyCode kPad[] = {KeyCode::kKeypad1, KeyCode::kKeypad2, KeyCode::kKeypad3,
                              KeyCode::kKeypad4, KeyCode::kKeypad5, KeyCode::kKeypad6,
                              KeyCode::kKeypad7};
  // Runs after the zero key, so a number wins in the same frame. With 4 children, keys 1 to 3
  // work.
  for (int n = 1; n <= 7; ++n) {
    // A number only picks a child that exists: key n is child n.
    if ((Input::GetKeyDown(kRow[n - 1]) || Input::GetKeyDown(kPad[n - 1])) && !keyIsPressed &&
        count > n) {
      selectedWeapon = n;
      showUnarmed = false;
    }
  }
  if (selectedWeapon != previous) SelectWeapon();
}

void WeaponSelection::SelectWeapon() {
  int i = 0;
  // Copy: deactivating a gun does not change the children, but keep the loop independent of it.
  const std::vector<Transform*> children = transform()->children();
  for (Transform* child : children) {
    if (i == selectedWeapon) {
      child->gameObject()->SetActive(true);
    } else if (auto* gun = child->gameObject()->GetComponent<Gun_Controller>()) {
      // Also reaches guns already inactive, so Deactivation must tolerate repeated calls. Children
      // without a Gun_Controller are left as they are.
      gun->Deactivation();
    }
    ++i;
  }
}

}  // namespace weapons
