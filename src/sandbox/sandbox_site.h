// The places of the sandbox world that kits built on top of it (missions, pickups, a player
// character) need. The scene builder fills it in; positions are world points on the ground
// (y = the ground height there), metres.
#pragma once

#include "platform/core/core.h"

namespace sandbox {

struct SandboxSite {
  // Parent of the scene's world objects; kits may put their own objects under it.
  platform::Ref<platform::GameObject> root;
  // A point on a road, away from the crossings: a destination for a drive-to task.
  platform::Vector3 roadPoint{0.0f};
  // An open square off the roads where pickups can lie.
  platform::Vector3 pickupSpot{0.0f};
  // Centre of the crossing run by traffic lights.
  platform::Vector3 crossing{0.0f};
  // Where a character can start: on the ground, off the roads, near the pickups.
  platform::Vector3 playerStart{0.0f};
};

}  // namespace sandbox
