// The nearest hit along a ray among the colliders a caller accepts.
#pragma once

#include <functional>

#include "platform/physics/physics.h"

namespace platform {

// The hit RaycastAll would list first among those whose collider `accept` takes (the same
// point, normal and distance), without collecting and sorting the others: colliders it
// refuses are looked through. `lookThrough`, when given, names objects the ray is not even
// tested against: a body's object or a lone collider's object it takes is passed over with
// every collider under it, so it may only take objects all of whose colliders `accept`
// refuses (it saves the narrow test, the answer stays the same). False (and `hit` untouched)
// when no accepted collider lies on the ray, when no physics world runs, or when the ray is
// not finite (logged).
bool RaycastNearestAccepted(const Vector3& origin, const Vector3& direction, float maxDistance,
                            LayerMask mask, QueryTriggerInteraction triggers,
                            const std::function<bool(const Collider&)>& accept, RaycastHit* hit,
                            const std::function<bool(const GameObject&)>& lookThrough = {});

}  // namespace platform
