// The nearest hit along a ray among the colliders a caller accepts.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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

// Answers of RaycastNearestAccepted kept for rays that meet nothing but static scenery (a car's
// ground ray over the same spot of road). An answer is given again only while the scenery the
// ray passes through is the same objects with the same poses, layers and parents, no static
// collider was placed or taken out anywhere, and no component was added or destroyed; anything
// else the ray meets (a body, a character) makes it ask Bullet. Owned by one caller, who must
// pass the same `accept` and `lookThrough` rules with it every time, rules that depend only on
// the colliders' objects, their components and their parents. The caller numbers the spots it
// casts from (a curve sample); each number keeps the answer of the last ray cast under it.
class SceneryRayCache {
 public:
  // Spot numbers from here on are not kept, so the cache cannot grow without bound.
  static constexpr size_t kMaxSpots = 1u << 16;

  // Spots holding an answer.
  size_t size() const;
  void Clear() { entries_.clear(); }
  // Rays answered from the cache and rays sent to Bullet, since the cache was made.
  uint64_t hits() const { return hits_; }
  uint64_t misses() const { return misses_; }

 private:
  friend bool RaycastNearestAccepted(SceneryRayCache&, size_t, const Vector3&, const Vector3&,
                                     float, LayerMask, QueryTriggerInteraction,
                                     const std::function<bool(const Collider&)>&, RaycastHit*,
                                     const std::function<bool(const GameObject&)>&);
  struct Key {
    float from[3], to[3];
    uint32_t mask;
    bool triggers;
    bool operator==(const Key& o) const;
  };
  struct Candidate {
    const void* object = nullptr;  // Bullet's collision object
    uint64_t chain = 0;            // its collider's transform chain (pose and parents)
    int group = 0;                 // its broadphase filter group (layers)
    float pose[12] = {};           // its pose in Bullet: basis rows, then origin
    bool operator==(const Candidate& o) const {
      return object == o.object && chain == o.chain && group == o.group &&
             std::memcmp(pose, o.pose, sizeof pose) == 0;
    }
  };
  struct Entry {
    bool used = false;
    Key key{};
    std::vector<Candidate> candidates;
    bool found = false;
    RaycastHit hit;
  };
  std::vector<Entry> entries_;  // by spot number
  const void* world_ = nullptr;
  uint64_t scenery_ = 0, components_ = 0;
  uint64_t hits_ = 0, misses_ = 0;
};

// RaycastNearestAccepted, answered from `cache` when it can be (the same answer, bit for bit).
// `spot` is the caller's number for where the ray starts.
bool RaycastNearestAccepted(SceneryRayCache& cache, size_t spot, const Vector3& origin,
                            const Vector3& direction, float maxDistance, LayerMask mask,
                            QueryTriggerInteraction triggers,
                            const std::function<bool(const Collider&)>& accept, RaycastHit* hit,
                            const std::function<bool(const GameObject&)>& lookThrough = {});

}  // namespace platform
