// The look camera a first-person gun casts its hit rays from (along its forward) and sets
// shaking for a moment on a zoomed hit. The player's mouse-look camera is one.
#pragma once

#include "platform/core/core.h"

namespace weapons {

class GunLook : public platform::Component {
 public:
  bool canShake = false;  // read by the camera each frame while it shakes
};

}  // namespace weapons
