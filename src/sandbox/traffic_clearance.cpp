/*
 * Works out the world boxes of vehicle bodies and tests them against each other for overlap.
 * WorldBox turns a collider into an oriented box, BoxesOverlap compares two of those with the
 * separating axis test, and the last two functions walk the vehicles registered with the current
 * traffic handler. The handler's overlap count takes the whole list of bodies, while IsRoomFree
 * stops at the first one in the way. No state is kept here, so an answer holds only for the moment
 * of the call.
 */
#include "sandbox/traffic_clearance.h"

#include <cmath>

#include "platform/physics/physics.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_vehicle.h"

namespace sandbox {

using platform::Vector3;

OrientedBox WorldBox(const platform::BoxCollider& box) {
  const platform::Transform& t = *box.transform();
  const platform::Quaternion rotation = t.rotation();
  const Vector3 scale = t.lossyScale();
  OrientedBox out;
  out.centre = t.TransformPoint(box.center());
  out.axes[0] = rotation * platform::vec3::kRight;
  out.axes[1] = rotation * platform::vec3::kUp;
  out.axes[2] = rotation * platform::vec3::kForward;
  // The absolute scale keeps the half sizes positive for a mirrored object: a size of 2 under a
  // scale of -3 gives a half size of 3.
  out.half = 0.5f * box.size() * Vector3(std::abs(scale.x), std::abs(scale.y), std::abs(scale.z));
  return out;
}

bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b, float tolerance) {
  Vector3 ha = a.half - Vector3(tolerance), hb = b.half - Vector3(tolerance);
  // A box no thicker than twice the tolerance has nothing left after shrinking, so it overlaps
  // nothing; a half size of 0.1 with a tolerance of 0.1 ends here.
  if (ha.x <= 0.0f || ha.y <= 0.0f || ha.z <= 0.0f || hb.x <= 0.0f || hb.y <= 0.0f ||
      hb.z <= 0.0f) {
    return false;
  }
  const Vector3 d = b.centre - a.centre;
  // Cheap rejection by the enclosing spheres first; most pairs of the scene are far apart.
  const float reach = platform::Magnitude(ha) + platform::Magnitude(hb);
  if (platform::SqrMagnitude(d) > reach * reach) return false;
  // Separating axes: the three faces of each box and the nine edge crossings.
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = platform::Dot(a.axes[i], b.axes[j]);
      absR[i][j] = std::abs(r[i][j]) + 1e-6f;  // near-parallel edges give no false axis
    }
  }
  // The centre offset in a's own axes, so that a's face tests can compare it directly with ha.
  const float t[3] = {platform::Dot(d, a.axes[0]), platform::Dot(d, a.axes[1]),
                      platform::Dot(d, a.axes[2])};
  for (int i = 0; i < 3; ++i) {
    const float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (std::abs(t[i]) > ha[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    // The offset along b's axis j, rebuilt from t and r without going back to world space.
    const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(tj) > ra + hb[j]) return false;
  }
  // The crossed axes are not unit length, but both sides of the comparison carry the same factor,
  // so no normalising is needed.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      const float tt = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::abs(tt) > ra + rb) return false;
    }
  }
  return true;
}

std::vector<VehicleBody> SwitchedOnVehicleBodies(const GenericTrafficVehicle* except) {
  std::vector<VehicleBody> bodies;
  const TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  if (!handler) return bodies;
  for (const auto& ref : handler->vehicles()) {
    GenericTrafficVehicle* vehicle = ref.get();
    if (!vehicle || vehicle == except || !vehicle->gameObject()->activeInHierarchy()) continue;
    VehicleBody body;
    body.vehicle = vehicle;
    if (vehicle->BodyBox(&body.box)) bodies.push_back(body);
  }
  return bodies;
}

bool IsRoomFree(const OrientedBox& box, const GenericTrafficVehicle* except) {
  const TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get();
  // Without a handler no vehicle is known, so the room counts as free.
  if (!handler) return true;
  // The same vehicles SwitchedOnVehicleBodies lists, each body worked out only until one
  // is in the way.
  for (const auto& ref : handler->vehicles()) {
    GenericTrafficVehicle* vehicle = ref.get();
    if (!vehicle || vehicle == except || !vehicle->gameObject()->activeInHierarchy()) continue;
    OrientedBox theirs;
    if (vehicle->BodyBox(&theirs) && BoxesOverlap(box, theirs)) return false;
  }
  return true;
}

}  // namespace sandbox
