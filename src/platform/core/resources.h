// Prefabs: object templates registered by name and built on demand.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace platform {

class GameObject;
class Transform;

// Builds an object tree and returns its root. Called with lifecycle calls held back.
using PrefabBuilder = std::function<GameObject*()>;

class Prefab {
 public:
  Prefab() = default;
  Prefab(std::string name, PrefabBuilder builder) : name_(std::move(name)), builder_(std::move(builder)) {}
  explicit operator bool() const { return static_cast<bool>(builder_); }
  const std::string& name() const { return name_; }
  const PrefabBuilder& builder() const { return builder_; }

 private:
  std::string name_;
  PrefabBuilder builder_;
};

class Resources {
 public:
  static void Register(std::string name, PrefabBuilder builder);
  // An empty prefab (and a log line) when nothing is registered under `name`.
  static Prefab Load(std::string_view name);
};

// Builds the prefab's objects in the active scene (or under `parent`), places the root, then
// runs Awake/OnEnable for its active components in creation order. nullptr for an empty prefab.
GameObject* Instantiate(const Prefab& prefab, const Vector3& position = Vector3(0.0f),
                        const Quaternion& rotation = Quaternion(1, 0, 0, 0),
                        Transform* parent = nullptr);

// Holds back Awake/OnEnable of everything created while at least one scope is open; when the
// last scope closes they run in creation order for the components that are active.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace platform
