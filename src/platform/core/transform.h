// Position, rotation and scale of a scene object, relative to its parent. World values are
// derived from the parent chain on demand and kept until this transform or an ancestor changes.
// Distances in metres (scene units), angles in degrees. Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {

class GameObject;

enum class Space { kWorld, kSelf };

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner), worldVersion_(++worldStamps_) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }
  const std::shared_ptr<LifeBlock>& LifeHandle() const;
  const std::string& name() const;

  // Local values, relative to the parent.
  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);
  Vector3 localEulerAngles() const { return quat::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(quat::Euler(e)); }

  // World values.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const { return quat::EulerAngles(rotation()); }
  void SetEulerAngles(const Vector3& e) { SetRotation(quat::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  // Scale in world space, exact only without skew.
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * vec3::kForward; }
  Vector3 right() const { return rotation() * vec3::kRight; }
  Vector3 up() const { return rotation() * vec3::kUp; }
  // Turns the object so its forward points along `direction` (world).
  void SetForward(const Vector3& direction) { SetRotation(quat::LookRotation(direction)); }

  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  // Directions ignore scale; vectors are scaled.
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const;
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& translation, Space relativeTo = Space::kSelf);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::kSelf);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::kSelf);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = vec3::kUp);
  void LookAt(const Transform& target, const Vector3& worldUp = vec3::kUp) {
    LookAt(target.position(), worldUp);
  }

  // Hierarchy. SetParent keeps the world pose by default, as the engine does.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Child by name, or by a path of names separated by '/'; nullptr when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();
  void DetachChildren();

  // Bumped whenever this transform's local pose or parent changes (physics uses it to notice
  // transforms moved by code).
  uint64_t version() const { return version_; }
  // Moves on whenever this transform or any ancestor is set (even to the same value) or
  // re-parented, and when this one is detached; never the same number on two transforms.
  uint64_t worldVersion() const;

 private:
  friend class GameObject;
  friend struct EngineAccess;
  void RemoveChild(Transform* child);
  // Moves the world version of this transform and its descendants on; with `pose`, also drops
  // their kept world values.
  void WorldChanged(bool pose = true);
  // Marks this transform and the chain above as holding kept values, so a change there reaches
  // this one.
  void KeepChain() const;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1.0f};
  uint64_t version_ = 0;
  // position() and rotation() as last worked out from the parent chain, while the flags hold.
  // `kept_` is set on every transform above one that keeps a value (and on that one), and
  // `watched_` likewise for a world version handed out since it last moved, so a change only
  // walks down into subtrees where someone would notice.
  mutable Vector3 worldPosition_{0.0f};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
  mutable bool hasWorldPosition_ = false;
  mutable bool hasWorldRotation_ = false;
  mutable bool kept_ = false;
  mutable bool watched_ = false;
  uint64_t worldVersion_;
  static inline uint64_t worldStamps_ = 0;
};

}  // namespace platform
