// Prefabs: registration by name, loading and instantiation inside a build scope.
#include "platform/core/resources.h"

#include "platform/core/engine.h"
#include "platform/core/engine_impl.h"
#include "platform/core/log.h"

namespace platform {

// Registering a name again replaces its earlier builder.
void Resources::Register(std::string name, PrefabBuilder builder) {
  Engine::Current().impl().prefabs[std::move(name)] = std::move(builder);
}
// The prefab returned holds its own copy of the name and builder, so a later Register does not
// change it.
Prefab Resources::Load(std::string_view name) {
  auto& m = Engine::Current().impl();
  auto it = m.prefabs.find(name);
  if (it == m.prefabs.end()) {
    log::Error("Resources.Load: no prefab named '{}'", name);
    return {};
  }
  return Prefab(it->first, it->second);
}

BuildScope::BuildScope() { ++Engine::Current().impl().buildDepth; }
BuildScope::~BuildScope() {
  auto& m = Engine::Current().impl();
  // Only the outermost scope triggers the held-back calls: with two open, the first close goes
  // from 2 to 1 and does nothing.
  if (--m.buildDepth == 0) m.EndBuildScope();
}

GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  if (!prefab) {
    log::Error("Instantiate: the prefab is empty");
    return nullptr;
  }
  // Stays open until the function returns, so the root is already parented and placed when this
  // scope closes.
  BuildScope scope;
  GameObject* root = prefab.builder()();
  if (!root) {
    log::Error("Instantiate: prefab '{}' built nothing", prefab.name());
    return nullptr;
  }
  if (parent) root->transform().SetParent(parent, false);
  root->transform().SetPositionAndRotation(position, rotation);
  return root;
}

}  // namespace platform
