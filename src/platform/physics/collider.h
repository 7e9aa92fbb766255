// Colliders: the shapes of scene objects in the physics world. A collider belongs to the
// body of its own object or of the nearest ancestor with a Rigidbody (a compound body made of
// all its solid colliders); without one it is static scenery. A collider takes part while it
// is enabled and its object is active; switching either off takes it out of the world until
// it is switched on again. Its layer is its object's layer.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

namespace detail {
struct ColliderState;
}  // namespace detail

class Collider : public Component {
 public:
  enum class Type { kBox, kSphere, kCapsule, kMesh, kCharacter };

  ~Collider() override;

  Type type() const { return type_; }
  // A trigger reports OnTriggerEnter/Stay/Exit instead of colliding.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Marks static ground (terrain, floors) that the navigation bake walks on. Other static
  // solid colliders are obstacles to the bake.
  bool walkable() const { return walkable_; }
  void SetWalkable(bool walkable) { walkable_ = walkable; }

  // The body this collider belongs to, or nullptr for static scenery.
  Rigidbody* attachedRigidbody() const;
  // True while the collider is in the physics world.
  bool isInWorld() const;

  // World-space axis-aligned bounds of the shape (as last placed in the world, or computed
  // from the transform when it is not in the world).
  void GetBounds(Vector3& min, Vector3& max) const;
  // Appends this collider's surface as world-space triangles (spheres and capsules as their
  // bounding boxes). Used by the navigation bake.
  void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const;

  // Internal state owned by the physics world's implementation.
  detail::ColliderState& state() const { return *state_; }
  uint64_t id() const { return id_; }

 protected:
  explicit Collider(Type type);
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Called by shape setters: the shape is rebuilt before the next step or query.
  void ShapeChanged();

 private:
  Type type_;
  bool isTrigger_ = false;
  bool walkable_ = false;
  uint64_t id_;
  std::unique_ptr<detail::ColliderState> state_;
};

// A box of `size` (local units, scaled by the object's scale) around `center`.
class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Type::kBox) {}
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  const Vector3& size() const { return size_; }
  // Each component > 0; others are rejected with a log line.
  void SetSize(const Vector3& s);

 private:
  Vector3 center_{0.0f};
  Vector3 size_{1.0f};
};

// A sphere; the radius scales by the largest axis of the object's scale.
class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Type::kSphere) {}
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }
  void SetRadius(float r);

 private:
  Vector3 center_{0.0f};
  float radius_ = 0.5f;
};

// A capsule along local axis `direction` (0 = x, 1 = y, 2 = z); `height` is the full length
// including both caps and is never less than 2 × radius.
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Type::kCapsule) {}
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  int direction() const { return direction_; }
  void SetDirection(int axis);

 private:
  Vector3 center_{0.0f};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Triangles in local space; shared between colliders (terrain tiles, building prefabs).
struct MeshData {
  std::vector<Vector3> vertices;
  std::vector<int> indices;  // three per triangle
};

// A static triangle mesh (terrain, buildings). On an object with a dynamic body it is left
// out of the body (with a log line): moving bodies need convex shapes.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Type::kMesh) {}
  // Rejects (with a log line, leaving the collider without a shape) meshes whose index count
  // is not a multiple of 3 or whose indices point outside the vertex list.
  void SetMesh(std::shared_ptr<const MeshData> mesh);
  const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }

 private:
  std::shared_ptr<const MeshData> mesh_;
};

}  // namespace platform
