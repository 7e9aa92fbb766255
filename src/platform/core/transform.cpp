/*
 * Stores each object's pose relative to its parent and works out world values by walking up the
 * parent chain. World setters convert their argument into the parent's space and end in the local
 * setters, which bump the counters and call WorldChanged. position() and rotation() keep their
 * answer under a parent and mark the chain above it; WorldChanged follows those marks down to drop
 * stale answers, so a change of local value or parent must reach it. Scale, matrices and point
 * conversions are worked out afresh on each call.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine_impl.h"
#include "platform/core/game_object.h"

namespace platform {
namespace {

// Same bits: a value set again leaves every world value below it as it was (0 and -0 differ).
template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Division that treats a zero scale as "collapsed": points inside a zero-scaled parent map to 0.
Vector3 SafeDivide(const Vector3& v, const Vector3& s) {
  // For example (4, 2, 1) divided by (2, 0, 1) gives (2, 0, 1).
  return {s.x != 0 ? v.x / s.x : 0.0f, s.y != 0 ? v.y / s.y : 0.0f, s.z != 0 ? v.z / s.z : 0.0f};
}

}  // namespace

const std::shared_ptr<LifeBlock>& Transform::LifeHandle() const { return owner_->LifeHandle(); }
const std::string& Transform::name() const { return owner_->name(); }

void Transform::SetLocalPosition(const Vector3& p) {
  const bool same = SameBits(p, localPosition_);
  localPosition_ = p;
  ++version_;
  ++GameObject::sceneChanges_;
  // The world version moves on even for an equal value, but kept world values are dropped only
  // when the bits differ.
  WorldChanged(/*pose=*/!same);
}
void Transform::SetLocalRotation(const Quaternion& q) {
  const Quaternion value = glm::normalize(q);
  // Compared after normalising, since that is what is stored: (2, 0, 0, 0) set on an identity
  // rotation counts as the same.
  const bool same = SameBits(value, localRotation_);
  localRotation_ = value;
  ++version_;
  ++GameObject::sceneChanges_;
  WorldChanged(/*pose=*/!same);
}
void Transform::SetLocalScale(const Vector3& s) {
  const bool same = SameBits(s, localScale_);
  localScale_ = s;
  ++version_;
  ++GameObject::sceneChanges_;
  WorldChanged(/*pose=*/!same);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  // Scale first, then rotation, then position: with position x 1, scale 2 and no rotation, a point
  // at x 3 lands at 2 * 3 + 1 = 7.
  Vector3 v = localPosition_ + localRotation_ * (localScale_ * p);
  return parent_ ? parent_->TransformPoint(v) : v;
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  // The outermost parent is undone first, then this transform's steps in reverse order: x 7 comes
  // back as (7 - 1) / 2 = 3.
  Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  return SafeDivide(glm::inverse(localRotation_) * (local - localPosition_), localScale_);
}
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
  return glm::inverse(rotation()) * d;
}
Vector3 Transform::TransformVector(const Vector3& v) const {
  Vector3 out = localRotation_ * (localScale_ * v);
  return parent_ ? parent_->TransformVector(out) : out;
}
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  Vector3 local = parent_ ? parent_->InverseTransformVector(v) : v;
  return SafeDivide(glm::inverse(localRotation_) * local, localScale_);
}

void Transform::WorldChanged(bool pose) {
  worldVersion_ = ++worldStamps_;
  // Nobody has seen the new stamp yet. The loop below visits each watched child, so no mark is
  // left beneath an unmarked transform.
  watched_ = false;
  if (pose) {
    hasWorldPosition_ = hasWorldRotation_ = false;
    kept_ = false;
  }
  for (Transform* c : children_) {
    // A subtree without either mark holds nothing anyone has seen.
    if (c->watched_ || (pose && c->kept_)) c->WorldChanged(pose);
  }
}
uint64_t Transform::worldVersion() const {
  // Stopping at the first marked transform is enough, because everything above a marked one is
  // marked too. WorldChanged and RemoveChild keep that true.
  for (const Transform* t = this; t && !t->watched_; t = t->parent_) t->watched_ = true;
  return worldVersion_;
}
void Transform::KeepChain() const {
  for (const Transform* t = this; t && !t->kept_; t = t->parent_) t->kept_ = true;
}

// A kept value is the very floats the chain gave, so it equals a fresh answer bit for bit.
Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  if (!hasWorldPosition_) {
    worldPosition_ = parent_->TransformPoint(localPosition_);
    hasWorldPosition_ = true;
    KeepChain();
  }
  return worldPosition_;
}
void Transform::SetPosition(const Vector3& p) {
  // On an axis where the parent's scale is 0 the local coordinate becomes 0, whatever was asked
  // for.
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
Quaternion Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (!hasWorldRotation_) {
    // The recursion also fills the kept rotation of each ancestor that has a parent, so siblings
    // asked next find it ready.
    worldRotation_ = parent_->rotation() * localRotation_;
    hasWorldRotation_ = true;
    KeepChain();
  }
  return worldRotation_;
}
void Transform::SetRotation(const Quaternion& q) {
  // Solves parent * local = q: under a parent turned 30 degrees about up, a world turn of 90 about
  // up is stored as 60.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}
Vector3 Transform::lossyScale() const {
  // A product per axis that leaves rotation out: 2 above 3 gives 6.
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Matrix4 Transform::localToWorldMatrix() const {
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::Translate(const Vector3& translation, Space relativeTo) {
  if (relativeTo == Space::kWorld) {
    SetPosition(position() + translation);
  } else {
    // The offset is turned by the rotation but not scaled, so a length of 1 moves one scene unit
    // at any scale.
    SetPosition(position() + TransformDirection(translation));
  }
}
void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion q = quat::Euler(eulers);
  if (relativeTo == Space::kSelf) {
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}
void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  Quaternion q = quat::AngleAxis(angle, axis);
  if (relativeTo == Space::kSelf) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = quat::AngleAxis(angle, axis);
  // Swings the offset from the pivot: half a turn about up around the origin takes x 1 to x -1.
  // The rotation then turns by the same amount.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}
void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Vector3 forward = worldPosition - position();
  // A target within a millionth of a unit gives no usable direction, so the rotation stays as it
  // is.
  if (SqrMagnitude(forward) < 1e-12f) return;
  SetRotation(quat::LookRotation(forward, worldUp));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}
Transform* Transform::GetChild(int index) const {
  assert(index >= 0 && index < childCount() && "child index out of range");
  return children_[static_cast<size_t>(index)];
}
// "Body/Arm" looks for a child Body, then for Arm below it. The first child with a matching name
// is taken without trying a later namesake, and an empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (child->name() == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}
bool Transform::IsChildOf(const Transform& other) const {
  // Starts at this transform, so it counts as its own child; SetParent relies on that to refuse
  // itself as parent.
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}
int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}
void Transform::SetAsLastSibling() {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.push_back(this);
  // Order among siblings affects no pose, so only the shape change is noted and the versions stay.
  owner_->NoteShapeChange();
}
void Transform::SetAsFirstSibling() {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  s.insert(s.begin(), this);
  owner_->NoteShapeChange();
}
void Transform::RemoveChild(Transform* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  // Clearing the marks through the subtree here lets it join another chain whose transforms are
  // unmarked.
  child->WorldChanged();  // it leaves this chain, whoever detaches it
}
void Transform::DetachChildren() {
  // SetParent takes each child out of children_, which would upset a loop over the list itself.
  auto copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  assert(!(parent && parent->IsChildOf(*this)) && "SetParent would make a cycle");
  // The world pose must be read while the old parent is still in place.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  int scene = owner_->sceneHandle();
  owner_->NoteShapeChange();  // the hierarchy it leaves
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    EngineAccess::sceneHandle(owner_) = scene;  // a new root stays in the scene it was in
  }
  if (worldPositionStays) {
    // These setters convert through the new parent, so they come after parent_ is switched. A
    // world scale of 6 under a parent scale of 2 is stored as 3.
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3(1.0f);
    SetLocalScale(SafeDivide(worldScale, parentScale));
  }
  ++version_;
  ++GameObject::sceneChanges_;
  owner_->NoteShapeChange();  // the hierarchy it joins
  // Needed even after the setters above: with worldPositionStays false none of them ran, and equal
  // local values would have left the old kept ones in place.
  WorldChanged();
  bool parentActive = parent_ ? parent_->owner_->activeInHierarchy() : true;
  bool nowActive = owner_->activeSelf() && parentActive;
  // activeInHierarchy() still gives the state from under the old parent, so an active object moved
  // below an inactive one differs here and the change is passed on.
  if (nowActive != owner_->activeInHierarchy() && Engine::HasCurrent()) {
    Engine::Current().impl().PropagateActive(owner_, nowActive);
  }
}

}  // namespace platform
