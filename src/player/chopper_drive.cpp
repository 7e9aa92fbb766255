/*
 * Forwards each call to the one installed drive, and drops it when no drive is installed or the
 * helicopter is null.
 */
#include "player/chopper_drive.h"

namespace player::chopperdrive {

namespace {
ChopperDrive* installed = nullptr;
}  // namespace

void Install(ChopperDrive* drive) { installed = drive; }

void SetSpeed(platform::GameObject* chopper, float speed) {
  if (installed && chopper) installed->SetSpeed(chopper, speed);
}

void Stop(platform::GameObject* chopper) {
  if (installed && chopper) installed->Stop(chopper);
}

}  // namespace player::chopperdrive
