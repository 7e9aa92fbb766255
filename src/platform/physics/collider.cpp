// Colliders: lifecycle (entering and leaving the world), shape parameters and Bullet shapes.
#include "platform/physics/collider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <string_view>

#include "platform/core/core.h"
#include "platform/physics/shapes.h"

namespace platform {

using detail::ColliderState;
using detail::FromBt;
using detail::ToBt;

namespace {

// Starts at 1, so no collider is given id 0. The atomic increment gives colliders built on
// different threads distinct ids.
std::atomic<uint64_t> nextColliderId{1};


float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Collision trees of triangle meshes, kept for the process: every level load builds the same
// terrain again, and its tree is the slowest part of the load. A tree holds only triangle
// numbers and boxes, so colliders whose meshes have equal contents share one; each collider
// keeps its own vertex view. Entries are matched by content (hash, then a full compare), so a
// changed mesh gets a tree of its own.
class MeshTreeCache {
 public:
  // Looks the mesh up by its contents and builds a tree on a miss. The lock is held through the
  // build, so a second thread asking for the same mesh waits and then finds the finished tree.
  std::shared_ptr<btOptimizedBvh> Get(const std::shared_ptr<const MeshData>& mesh,
                                      btStridingMeshInterface* triangles, const btVector3& aabbMin,
                                      const btVector3& aabbMax) {
    const size_t key = HashOf(*mesh);
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->key == key && SameContent(*it->mesh, *mesh)) {
        // Splicing relinks the list node without copying it, so `it` stays valid for the return
        // below.
        entries_.splice(entries_.begin(), entries_, it);  // most recently used first
        return it->tree;
      }
    }
    // Bullet's own tree construction, as a mesh shape builds it for itself.
    std::shared_ptr<btOptimizedBvh> tree(new btOptimizedBvh());
    tree->build(triangles, true, aabbMin, aabbMax);
    entries_.push_front({key, mesh, tree});
    // Trees in use stay alive with their colliders; only the cache's hold is dropped.
    if (entries_.size() > kMaxEntries) entries_.pop_back();
    return tree;
  }

 private:
  struct Entry {
    size_t key;
    // Holding the mesh keeps its vertices and indices alive for later compares, even after the
    // colliders that used it are gone.
    std::shared_ptr<const MeshData> mesh;  // the contents the tree was built from
    std::shared_ptr<btOptimizedBvh> tree;
  };
  static constexpr size_t kMaxEntries = 16;

  // Hashes the raw bytes of both arrays and mixes them unevenly, so swapping the two hashes gives
  // a different key. Equal keys don't prove equal meshes, which is why Get also calls SameContent.
  static size_t HashOf(const MeshData& m) {
    const std::hash<std::string_view> h;
    const size_t v = h({reinterpret_cast<const char*>(m.vertices.data()),
                        m.vertices.size() * sizeof(Vector3)});
    const size_t i = h({reinterpret_cast<const char*>(m.indices.data()),
                        m.indices.size() * sizeof(int)});
    return v ^ (i + 0x9e3779b97f4a7c15ull + (v << 6) + (v >> 2));
  }
  // Sizes are compared before bytes, so memcmp never reads past the shorter array. The compare is
  // bitwise: 0.0 and -0.0 count as different, which costs an extra tree but never shares a wrong
  // one.
  static bool SameContent(const MeshData& a, const MeshData& b) {
    if (&a == &b) return true;
    return a.vertices.size() == b.vertices.size() && a.indices.size() == b.indices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(),
                       a.vertices.size() * sizeof(Vector3)) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(int)) == 0;
  }

  std::mutex mutex_;
  std::list<Entry> entries_;
};

MeshTreeCache& MeshTrees() {
  static MeshTreeCache cache;
  return cache;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shapes

namespace detail {

// The scaled shape is a wrapper that points at `shape`, so both must stay alive while the wrapper
// is in use.
btCollisionShape* UsedShape(const ColliderState& s) {
  return s.scaledShape ? s.scaledShape.get() : s.shape.get();
}

// Compares with the scale the shape was built for, not with the previous call. Slow drift
// therefore adds up until one axis differs by more than 1e-5 and triggers a rebuild.
bool ScaleChanged(const Collider& c) {
  const Vector3 scale = c.transform()->lossyScale();
  return glm::any(glm::greaterThan(glm::abs(scale - c.state().scale), Vector3(1e-5f)));
}

// Builds the Bullet shape for the collider's current parameters and scale, or keeps the present
// one if neither has changed. Returns false when there is nothing to build; `shape` is then null,
// so the next call tries again.
bool EnsureShape(Collider& c) {
  ColliderState& s = c.state();
  const Vector3 scale = c.transform()->lossyScale();
  if (s.shape && !s.shapeStale && !ScaleChanged(c)) return true;
  // Released from user to used: the scaled wrapper points at the shape, the shape at the vertex
  // array and tree, and the vertex array at the mesh's own memory.
  s.scaledShape.reset();
  s.shape.reset();
  s.meshArray.reset();
  s.meshTree.reset();
  s.meshRef.reset();
  s.scale = scale;
  s.shapeStale = false;
  const Vector3 a = glm::abs(scale);
  Vector3 center(0.0f);
  switch (c.type()) {
    case Collider::Type::kBox: {
      auto& box = static_cast<BoxCollider&>(c);
      // The absolute value keeps a mirrored scale from giving negative extents, and the floor
      // keeps a zero scale from giving a flat box. Size 2 at scale -2 gives a half extent of 2.
      Vector3 half = glm::max(glm::abs(box.size() * scale) * 0.5f, Vector3(1e-4f));
      auto shape = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet's collision margin is kept to a tenth of the thinnest half extent, so it can't
      // swallow a thin box. A half extent of 0.1 gives 0.01; from 0.4 upwards the 0.04 cap
      // applies.
      shape->setMargin(std::min(0.04f, 0.1f * std::min({half.x, half.y, half.z})));
      s.shape = std::move(shape);
      center = box.center();
      break;
    }
    case Collider::Type::kSphere: {
      auto& sphere = static_cast<SphereCollider&>(c);
      float r = std::max(1e-4f, sphere.radius() * std::max({a.x, a.y, a.z}));
      s.shape = std::make_unique<btSphereShape>(r);
      center = sphere.center();
      break;
    }
    case Collider::Type::kCapsule: {
      auto& cap = static_cast<CapsuleCollider&>(c);
      const int axis = cap.direction();
      // The radius grows with the larger scale of the two axes across the capsule, the length with
      // the scale along it.
      const float across = axis == 0 ? MaxAbs(a.y, a.z) : axis == 1 ? MaxAbs(a.x, a.z) : MaxAbs(a.x, a.y);
      const float r = std::max(1e-4f, cap.radius() * across);
      // Bullet takes the length between the cap centres, so both caps are subtracted below, and
      // this minimum keeps the result from going negative. Radius 0.5 and height 2 along y at
      // scale (2, 1, 1) give r = 1, h = 2 and a middle length of 0, in effect a sphere.
      const float h = std::max(cap.height() * a[axis], 2 * r);
      if (axis == 0) {
        s.shape = std::make_unique<btCapsuleShapeX>(r, h - 2 * r);
      } else if (axis == 2) {
        s.shape = std::make_unique<btCapsuleShapeZ>(r, h - 2 * r);
      } else {
        s.shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
      }
      center = cap.center();
      break;
    }
    case Collider::Type::kCharacter: {
      // Same sizing as a capsule along y; a character has no direction setting.
      auto& cc = static_cast<CharacterController&>(c);
      const float r = std::max(1e-4f, cc.radius() * MaxAbs(a.x, a.z));
      const float h = std::max(cc.height() * a.y, 2 * r);
      s.shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
      center = cc.center();
      break;
    }
    case Collider::Type::kMesh: {
      auto& mc = static_cast<MeshCollider&>(c);
      const auto& mesh = mc.mesh();
      if (!mesh || mesh->indices.empty()) {
        log::Error("physics: mesh collider on '{}' has no triangles; it stays out of the world",
                   c.gameObject()->name());
        return false;
      }
      s.meshRef = mesh;
      // Bullet's vertex array takes non-const pointers and refers to this memory instead of
      // copying it. `meshRef` keeps it alive. Element 0 exists because SetMesh has checked that
      // each index points at a vertex.
      auto* indices = const_cast<int*>(mesh->indices.data());
      auto* vertices = const_cast<float*>(&mesh->vertices[0].x);
      s.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(mesh->indices.size() / 3), indices, 3 * static_cast<int>(sizeof(int)),
          static_cast<int>(mesh->vertices.size()), vertices, static_cast<int>(sizeof(Vector3)));
      // The last argument stops the shape from building a tree of its own; the cached one is
      // attached below. The shape has already worked out its bounds, which the tree build needs.
      auto base = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true, false);
      s.meshTree = MeshTrees().Get(mesh, s.meshArray.get(), base->getLocalAabbMin(),
                                   base->getLocalAabbMax());
      // The shape doesn't take ownership of a tree set this way, so `meshTree` must hold it for as
      // long as the shape lives.
      base->setOptimizedBvh(s.meshTree.get());
      // The scale goes into a wrapper and not into the vertices, so colliders of different scale
      // can share one tree. At scale 1 the wrapper is left out.
      if (glm::any(glm::greaterThan(glm::abs(scale - Vector3(1.0f)), Vector3(1e-6f)))) {
        s.scaledShape = std::make_unique<btScaledBvhTriangleMeshShape>(base.get(), ToBt(scale));
      }
      s.shape = std::move(base);
      break;
    }
  }
  // The shape already includes the scale, so the centre has to be scaled here too. Center (0, 1,
  // 0) at scale 2 gives an offset of (0, 2, 0). Meshes keep a zero offset.
  s.centerOffset = btTransform(btQuaternion::getIdentity(), ToBt(center * scale));
  return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider(Type type)
    : type_(type), id_(nextColliderId++), state_(std::make_unique<ColliderState>()) {}

// `world` is null for a collider that isn't registered, so there is nothing to leave. OnDisable
// and OnDestroy make the same check.
Collider::~Collider() {
  if (state_->world) state_->world->UnregisterCollider(*this);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Get()) w->impl().RegisterCollider(*this);
}

void Collider::OnDisable() {
  if (state_->world) state_->world->UnregisterCollider(*this);
}

void Collider::OnDestroy() {
  if (state_->world) state_->world->UnregisterCollider(*this);
}

// Just marks the shape; EnsureShape rebuilds it later, so several setters in a row cost one
// rebuild.
void Collider::ShapeChanged() {
  state_->shapeStale = true;
  if (state_->world) state_->world->MarkColliderDirty(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  // The shape isn't marked stale, because being a trigger doesn't alter the geometry.
  if (state_->world) state_->world->MarkColliderDirty(*this);
}

// A placed collider answers from its stored body. One that is registered but not yet placed asks
// the world to look the body up. Outside a world the answer is nullptr, even if an ancestor has a
// Rigidbody.
Rigidbody* Collider::attachedRigidbody() const {
  if (state_->placed) return state_->body;
  if (state_->world) return state_->world->FindBody(*this);
  return nullptr;
}

bool Collider::isInWorld() const {
  if (state_->world) state_->world->Flush();
  return state_->placed;
}

// Flushes the world first, then builds the shape on demand if the collider isn't placed. Without a
// usable shape, both corners collapse to the object's position.
void Collider::GetBounds(Vector3& min, Vector3& max) const {
  // EnsureShape writes to the collider's state, hence the cast in a const method.
  auto& self = const_cast<Collider&>(*this);
  if (state_->world) state_->world->Flush();
  if (!state_->placed && !detail::EnsureShape(self)) {
    min = max = transform()->position();
    return;
  }
  if (!state_->shape) {
    min = max = transform()->position();
    return;
  }
  btTransform pose = detail::ObjectPose(*transform()) * state_->centerOffset;
  btVector3 mn, mx;
  detail::UsedShape(*state_)->getAabb(pose, mn, mx);
  min = FromBt(mn);
  max = FromBt(mx);
}

// Appends to whatever the lists already hold, so each branch offsets its indices by the vertex
// count at its start.
void Collider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
  const Transform& t = *transform();
  auto addBox = [&](const Vector3& c, const Vector3& half, bool local) {
    const int base = static_cast<int>(vertices.size());
    // The bits of `i` choose the sides: 1 for +x, 2 for +y, 4 for +z. Corner 5 is thus +x, -y, +z,
    // and the face table relies on this numbering.
    for (int i = 0; i < 8; ++i) {
      Vector3 corner = c + Vector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                   (i & 4) ? half.z : -half.z);
      vertices.push_back(local ? t.TransformPoint(corner) : corner);
    }
    // Counter-clockwise seen from outside.
    static constexpr int kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                          {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                          {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : kFaces) {
      indices.push_back(base + f[0]);
      indices.push_back(base + f[1]);
      indices.push_back(base + f[2]);
    }
  };
  if (type_ == Type::kBox) {
    const auto& box = static_cast<const BoxCollider&>(*this);
    addBox(box.center(), box.size() * 0.5f, true);
    return;
  }
  if (type_ == Type::kMesh) {
    const auto& mesh = static_cast<const MeshCollider&>(*this).mesh();
    if (!mesh) return;
    const int base = static_cast<int>(vertices.size());
    for (const Vector3& v : mesh->vertices) vertices.push_back(t.TransformPoint(v));
    for (int i : mesh->indices) indices.push_back(base + i);
    return;
  }
  // GetBounds already returns world space, so the corners are added untransformed. Bounds of (1,
  // 0, 1) to (3, 2, 3) become centre (2, 1, 2) and half size (1, 1, 1).
  Vector3 mn, mx;
  GetBounds(mn, mx);
  addBox((mn + mx) * 0.5f, (mx - mn) * 0.5f, false);
}

// ---------------------------------------------------------------------------------------------
// Shape parameters

void BoxCollider::SetCenter(const Vector3& c) {
  if (!IsFinite(c)) {
    log::Error("physics: box collider on '{}': center {} is not finite", gameObject()->name(), ToString(c));
    return;
  }
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(const Vector3& s) {
  // The finite check is needed besides the comparisons, since NaN <= 0 is false. A rejected size
  // leaves the old one in place.
  if (!IsFinite(s) || s.x <= 0 || s.y <= 0 || s.z <= 0) {
    log::Error("physics: box collider on '{}': size {} must be positive", gameObject()->name(), ToString(s));
    return;
  }
  size_ = s;
  ShapeChanged();
}

void SphereCollider::SetCenter(const Vector3& c) {
  if (!IsFinite(c)) {
    log::Error("physics: sphere collider on '{}': center {} is not finite", gameObject()->name(), ToString(c));
    return;
  }
  center_ = c;
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  // Written as !(r > 0) so that NaN is rejected too; infinity needs the second test.
  if (!(r > 0) || !std::isfinite(r)) {
    log::Error("physics: sphere collider on '{}': radius {} must be positive", gameObject()->name(), r);
    return;
  }
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetCenter(const Vector3& c) {
  if (!IsFinite(c)) {
    log::Error("physics: capsule collider on '{}': center {} is not finite", gameObject()->name(), ToString(c));
    return;
  }
  center_ = c;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  if (!(r > 0) || !std::isfinite(r)) {
    log::Error("physics: capsule collider on '{}': radius {} must be positive", gameObject()->name(), r);
    return;
  }
  radius_ = r;
  ShapeChanged();
}

// A height below twice the radius is accepted and stored as given; EnsureShape raises it when
// building, so the order of SetRadius and SetHeight doesn't matter.
void CapsuleCollider::SetHeight(float h) {
  if (!(h > 0) || !std::isfinite(h)) {
    log::Error("physics: capsule collider on '{}': height {} must be positive", gameObject()->name(), h);
    return;
  }
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    log::Error("physics: capsule collider on '{}': direction {} must be 0, 1 or 2", gameObject()->name(), axis);
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

// Checks the whole mesh here so that EnsureShape can hand raw pointers to Bullet. Unlike the other
// setters, a rejected value replaces the old one: the collider ends up with no mesh. Passing
// nullptr clears it without a log line.
void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
  if (mesh) {
    const int count = static_cast<int>(mesh->vertices.size());
    if (mesh->indices.size() % 3 != 0) {
      log::Error("physics: mesh collider on '{}': {} indices is not a whole number of triangles",
                 gameObject()->name(), mesh->indices.size());
      mesh.reset();
    } else {
      for (size_t i = 0; i < mesh->indices.size(); ++i) {
        const int index = mesh->indices[i];
        // With 4 vertices, indices 0 to 3 pass.
        if (index < 0 || index >= count) {
          log::Error("physics: mesh collider on '{}': index {} at position {} is outside the {} "
                     "vertices",
                     gameObject()->name(), index, i, count);
          mesh.reset();
          // The loop must end here, as its condition reads through the pointer just reset.
          break;
        }
      }
    }
    if (mesh) {
      for (const Vector3& v : mesh->vertices) {
        if (!IsFinite(v)) {
          log::Error("physics: mesh collider on '{}': a vertex is not finite", gameObject()->name());
          mesh.reset();
          break;
        }
      }
    }
  }
  mesh_ = std::move(mesh);
  ShapeChanged();
}

// ---------------------------------------------------------------------------------------------
// Query and contact records

GameObject* RaycastHit::gameObject() const {
  Collider* c = collider.get();
  return c ? c->gameObject() : nullptr;
}

// Prefers the body's transform, so for a compound body this can be an ancestor of the collider
// that was hit, while gameObject() gives the collider's own object. Null when both handles are
// empty.
Transform* RaycastHit::transform() const {
  if (Rigidbody* rb = rigidbody.get()) return rb->transform();
  Collider* c = collider.get();
  return c ? c->transform() : nullptr;
}

Transform* Collision::transform() const {
  if (Rigidbody* rb = rigidbody.get()) return rb->transform();
  Collider* c = collider.get();
  return c ? c->transform() : nullptr;
}

GameObject* ControllerColliderHit::gameObject() const {
  Collider* c = collider.get();
  return c ? c->gameObject() : nullptr;
}

Transform* ControllerColliderHit::transform() const {
  if (Rigidbody* rb = rigidbody.get()) return rb->transform();
  Collider* c = collider.get();
  return c ? c->transform() : nullptr;
}

}  // namespace platform
