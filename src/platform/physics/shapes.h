// Private to the physics library: building Bullet shapes for colliders.
#pragma once

#include "platform/physics/physics_internal.h"

namespace platform::detail {

btTransform ObjectPose(const Transform& t);
// Builds (or rebuilds after a scale or parameter change) the collider's shape and its offset
// in object space. False, with a log line, when the collider cannot have a shape.
bool EnsureShape(Collider& c);
bool ScaleChanged(const Collider& c);
// The shape to put in the world (a mesh's scaled wrapper when it has one).
btCollisionShape* UsedShape(const ColliderState& s);

}  // namespace platform::detail
