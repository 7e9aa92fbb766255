// The helicopter's mover lives with the bots, above the player, so the skydive reaches it
// through this: the bots install their ChopperDrive when the program starts (bots/spawning.cpp)
// and both calls do nothing while none is installed or the helicopter carries no mover.
#pragma once

#include "platform/core/core.h"

namespace player {

class ChopperDrive {
 public:
  virtual ~ChopperDrive() = default;
  // Forward movement per physics step of the mover on `chopper`, metres.
  virtual void SetSpeed(platform::GameObject* chopper, float speed) = 0;
  // Stops the mover on `chopper`.
  virtual void Stop(platform::GameObject* chopper) = 0;
};

namespace chopperdrive {

// Installs the bots' drive (nullptr removes it). Not owned; it must outlive its use.
void Install(ChopperDrive* drive);
void SetSpeed(platform::GameObject* chopper, float speed);
void Stop(platform::GameObject* chopper);

}  // namespace chopperdrive
}  // namespace player
