// The hand-grenade counter of the first-person gun set.
#pragma once

#include "platform/core/core.h"
#include "weapons/gun_gui.h"

namespace weapons {

class GrenadeSlot : public platform::Component {
 public:
  int grenadeQuantity = 0;  // grenades left; a throw takes one
  GuiTextStyle mystyle;
  // The count of the last interface pass, at (45, height − 95), 100 × 50.
  GuiLabel countText;

  void OnGui() override;

 protected:
  void Awake() override;
};

}  // namespace weapons
