/*
 * Draws the number of grenades left as a label whose place is worked out from the view height in
 * each interface pass, so it follows a resized view.
 */
#include "weapons/grenade_slot.h"

#include "platform/render/camera.h"
#include "platform/ui/gui.h"

namespace weapons {

using namespace platform;

void GrenadeSlot::Awake() {
  mystyle.fontSize = 20;
  mystyle.textColor = {1, 1, 1, 1};
}

void GrenadeSlot::OnGui() {
  countText.rect = {45.0f, static_cast<float>(ViewSize::height()) - 95.0f, 100.0f, 50.0f};
  countText.text = std::to_string(grenadeQuantity);
  countText.style = mystyle;
  countText.drawn = true;
  Gui::Label(countText.rect, countText.text, mystyle.fontSize, mystyle.textColor);
}

}  // namespace weapons
