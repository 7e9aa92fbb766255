// Room on the road: the boxes traffic vehicles take up, whether two of them overlap, and
// whether a stretch of lane is free for a vehicle to be put there.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class BoxCollider;
}

namespace sandbox {

class GenericTrafficVehicle;

// A box in the world: centre, three unit axes, half sizes along them (metres).
struct OrientedBox {
  platform::Vector3 centre{0.0f};
  platform::Vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  platform::Vector3 half{0.0f};
};

// The world box of a box collider (its centre, size and the object's rotation and scale).
OrientedBox WorldBox(const platform::BoxCollider& box);
// Whether the boxes, each shrunk by `tolerance` metres on every side, still intersect; a
// resting contact between two bodies (a few centimetres deep) does not count with a
// tolerance of that order.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b, float tolerance = 0.0f);

// Every traffic vehicle known to the scene's traffic handler that is switched on, with the
// box of the body it drives with now; `except` is left out.
struct VehicleBody {
  GenericTrafficVehicle* vehicle = nullptr;
  OrientedBox box;
};
std::vector<VehicleBody> SwitchedOnVehicleBodies(const GenericTrafficVehicle* except = nullptr);
// Whether no switched-on vehicle other than `except` takes up any of `box`.
bool IsRoomFree(const OrientedBox& box, const GenericTrafficVehicle* except = nullptr);

}  // namespace sandbox
